# Live progress for long steps, sourced by scripts/test and tests/checks/*: the whole
# output goes to a log file, the terminal sees a short account of it as it happens.

QUIET_NOTICE_SECONDS=${QUIET_NOTICE_SECONDS:-30}

# "1 m 05 s" or "42 s".
elapsed_text() {
  local seconds=$1
  if ((seconds >= 60)); then printf '%d m %02d s' $((seconds / 60)) $((seconds % 60)); else printf '%d s' "$seconds"; fi
}

# Reads a build's output (Ninja's "[n/N] ..." lines) into LOG. On a terminal one line
# counts up in place; elsewhere (CI, a pipe) a step line is printed every 2 s and at the
# last step. Warnings, errors and other lines of the compiler are always shown.
show_build_progress() {
  local log=$1 line counting=0 printed_at=-2 width=${COLUMNS:-$(tput cols 2>/dev/null || echo 100)}
  : >"$log"
  while IFS= read -r line || [[ -n "$line" ]]; do
    printf '%s\n' "$line" >>"$log"
    if [[ "$line" =~ ^\[([0-9]+)/([0-9]+)\]\  ]]; then
      if [[ -t 1 ]]; then
        printf '\r\033[K  %s' "${line:0:$((width - 3))}"
        counting=1
      elif ((SECONDS - printed_at >= 2)) || [[ "${BASH_REMATCH[1]}" == "${BASH_REMATCH[2]}" ]]; then
        printf '  %s\n' "$line"
        printed_at=$SECONDS
      fi
    elif [[ "$line" != "ninja: no work to do." ]]; then
      if ((counting)); then printf '\n'; counting=0; fi
      printf '    %s\n' "$line"
    fi
  done
  if ((counting)); then printf '\n'; fi
}

# Reads ctest's output into LOG and prints one line per finished test with its result
# and time, the closing count and the list of failures. When nothing has finished for
# QUIET_NOTICE_SECONDS, it names the tests still running.
show_ctest_progress() {
  local log=$1 line pending="" status quiet=0 in_failed_list=0
  local -A running=()
  : >"$log"
  for (( ; ; )); do
    if IFS= read -r -t "$QUIET_NOTICE_SECONDS" line; then
      status=0
      line=$pending$line pending=""
    else
      status=$?
      if ((status > 128)); then
        pending+=$line  # a line cut by the wait goes on in the next read
        quiet=$((quiet + QUIET_NOTICE_SECONDS))
        if ((${#running[@]})); then
          local names
          names=$(printf '%s, ' "${running[@]}")
          echo "  ... still running after $(elapsed_text "$quiet") without news: ${names%, }"
        fi
        continue
      fi
      line=$pending$line pending=""
      [[ -n "$line" ]] || break
    fi
    quiet=0
    printf '%s\n' "$line" >>"$log"
    if [[ "$line" =~ ^\ +Start\ +([0-9]+):\ (.*)$ ]]; then
      running[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
    elif [[ "$line" =~ ^\ *[0-9]+/[0-9]+\ Test\ +#([0-9]+): ]]; then
      unset "running[${BASH_REMATCH[1]}]"
      print_test_result "$line"
    elif [[ "$line" =~ tests\ passed,\ [0-9]+\ tests\ failed\ out\ of|^Total\ Test\ time ]]; then
      printf '%s\n' "$line"
    elif [[ "$line" == "The following tests FAILED:" || "$line" == "The following tests did not run:" ]]; then
      in_failed_list=1
      printf '%s\n' "$line"
    elif ((in_failed_list)) && [[ "$line" =~ ^[[:space:]]+[0-9]+\ -\  ]]; then
      printf '%s\n' "$line"
    else
      in_failed_list=0
    fi
    ((status == 0)) || break
  done
}

# ctest's result line without its padding: "   12/174    0.52 s  Suite.Name", and
# "  FAILED (Failed)" (or Timeout, ...) after the name when it did not pass.
print_test_result() {
  local line=$1
  if [[ "$line" =~ ^\ *([0-9]+/[0-9]+)\ Test\ +#[0-9]+:\ (.*[^\ .])\ +\.+\ *(.*[^\ ])\ +([0-9.]+)\ sec$ ]]; then
    local count=${BASH_REMATCH[1]} name=${BASH_REMATCH[2]%%  #*} result=${BASH_REMATCH[3]} seconds=${BASH_REMATCH[4]}
    if [[ "$result" == Passed ]]; then
      LC_ALL=C printf '  %9s  %6.2f s  %s\n' "$count" "$seconds" "$name"
    else
      LC_ALL=C printf '  %9s  %6.2f s  %s  FAILED (%s)\n' "$count" "$seconds" "$name" "${result//\*/}"
    fi
  else
    printf '  %s\n' "$line"
  fi
}

# Writes the output of one test, as ctest kept it in LastTest.log, into its own file.
extract_ctest_output() {
  local last_test_log=$1 name=$2 out=$3
  awk -v name="$name" '
    $0 ~ /^[0-9]+\/[0-9]+ Testing: / && substr($0, index($0, "Testing: ") + 9) == name { inside = 1 }
    inside { print }
    inside && index($0, "\"" name "\" time elapsed:") == 1 { inside = 0 }
  ' "$last_test_log" >"$out"
}
