#include "device_pages.h"

#include <nlohmann/json.hpp>

#include "html.h"

namespace {

constexpr const char* DEVICE_NAME = "MFP-SIM 3000";

std::string kind_text(const std::string& kind) {
    if (kind == "email") return "이메일";
    if (kind == "fax") return "팩스";
    return "폴더";
}

std::string destination_text(const AddressBookEntry& entry) {
    if (entry.kind == "email") return entry.email;
    if (entry.kind == "folder")
        return (entry.protocol == "FTP" ? "ftp://" : "smb://") + entry.server +
               (entry.protocol == "FTP" ? ":" + entry.port : "") + "/";
    return {};
}

std::string field(const std::string& caption, const std::string& input) {
    return "<div class=\"field\"><label class=\"caption\">" + caption + " " + input + "</label></div>\n";
}

std::string text_input(const DeviceOptions& options, const std::string& name, const std::string& value,
                       const std::string& type = "text", bool disabled = false) {
    const auto limit = options.maxlength.find(name);
    const std::string maxlength =
        limit == options.maxlength.end() ? "" : " maxlength=\"" + std::to_string(limit->second) + "\"";
    return "<input type=\"" + type + "\" name=\"" + name + "\" value=\"" + escape_html(value) +
           "\" autocomplete=\"off\"" + maxlength + (disabled ? " disabled" : "") + ">";
}

std::string kind_choices(const std::string& checked_kind, bool locked) {
    std::string html = "<fieldset><legend>수신처 종류</legend>\n";
    const std::pair<const char*, const char*> kinds[] = {
        {"email", "이메일 수신처"}, {"folder", "폴더 수신처"}, {"fax", "팩스 수신처"}};
    for (const auto& [value, caption] : kinds) {
        const bool checked = checked_kind == value;
        html += "<div class=\"field\"><input type=\"radio\" name=\"kind\" id=\"kind_" + std::string(value) +
                "\" value=\"" + value + "\"" + (checked ? " checked" : "") +
                (locked && !checked ? " disabled" : "") + "><label for=\"kind_" + value + "\">" + caption +
                "</label></div>\n";
    }
    return html + "</fieldset>\n";
}

std::string protocol_choices(const std::string& protocol) {
    std::string html = "<fieldset id=\"protocol\"><legend>프로토콜</legend>\n";
    for (const char* value : {"SMB", "FTP"}) {
        html += "<input type=\"radio\" name=\"protocol\" id=\"protocol_" + std::string(value) + "\" value=\"" +
                value + "\"" + (protocol == value ? " checked" : "") + "><label for=\"protocol_" + value +
                "\">" + value + "</label>\n";
    }
    return html + "</fieldset>\n";
}

}  // namespace

std::string frameset_page(const std::string& work_page) {
    return "<!DOCTYPE html>\n<html lang=\"ko\"><head><meta charset=\"utf-8\"><title>" + std::string(DEVICE_NAME) +
           " 웹 관리</title></head>\n"
           "<frameset rows=\"44,*\" frameborder=\"0\" border=\"0\">\n"
           "<frame name=\"header\" src=\"/header\" title=\"머리글 영역\" scrolling=\"no\" noresize>\n"
           "<frame name=\"work\" src=\"" + escape_html(work_page) + "\" title=\"작업 영역\">\n"
           "</frameset></html>\n";
}

std::string header_page(bool logged_in, const DeviceOptions& options) {
    const std::string link = logged_in ? "<a href=\"/logout\" target=\"_top\">로그아웃</a>"
                                       : "<a href=\"/login\" target=\"_top\">로그인</a>";
    return device_document("머리글", "<div class=\"bar\"><span>" + std::string(DEVICE_NAME) +
                                          (logged_in ? " · 관리자" : "") + "</span><span class=\"content\">" +
                                          link + "</span></div>",
                           options.delay_ms);
}

std::string login_page(const std::string& message, const DeviceOptions& options) {
    std::string body = "<h1>로그인</h1>\n";
    const bool as_alert = options.login_failure == "alert";
    if (!message.empty() && !as_alert) body += "<p class=\"message\">" + escape_html(message) + "</p>\n";
    body += "<form method=\"post\" action=\"/login\" class=\"content\">\n" +
            field("로그인 사용자 이름", text_input(options, "userid_work", "")) +
            field("로그인 비밀번호", text_input(options, "password_work", "", "password")) +
            "<div class=\"buttons\"><input type=\"submit\" value=\"로그인\">"
            "<input type=\"button\" value=\"취소\" onclick=\"location.href='/'\"></div>\n</form>";
    // The message as an alert once the page has loaded (the text holds no quote or backslash).
    const std::string script =
        !message.empty() && as_alert ? "window.addEventListener('load', () => alert('" + message + "'));" : "";
    return device_document("로그인", body, options.delay_ms, script);
}

std::string work_home_page(bool logged_in, const std::string& message, const DeviceOptions& options) {
    std::string body = "<h1>장치 상태</h1>\n<p>상태: 대기 중 · 용지: A4 보통지</p>\n";
    if (!logged_in && !message.empty()) body += "<p class=\"message\">" + escape_html(message) + "</p>\n";
    if (logged_in)
        body += "<ul class=\"menu content\"><li><a href=\"/admin/device\">장치 관리</a></li>"
                "<li><a href=\"/admin/jobs\">작업 목록</a></li></ul>";
    else
        body += "<p>관리 기능을 사용하려면 머리글의 로그인을 누르십시오.</p>";
    return device_document("장치 상태", body, options.delay_ms);
}

std::string device_menu_page(const DeviceOptions& options) {
    return device_document("장치 관리",
                           "<h1>장치 관리</h1>\n<ul class=\"menu content\">"
                           "<li><a href=\"/admin/addressbook\">" + escape_html(options.address_book_link) +
                               "</a></li>"
                           "<li><a href=\"/admin/jobs\">작업 목록</a></li>"
                           "<li><a href=\"/admin/\">처음으로</a></li></ul>",
                           options.delay_ms);
}

std::string address_book_page(const std::vector<AddressBookEntry>& entries, const DeviceOptions& options,
                              const std::string& message) {
    const bool as_alert = options.refusal_shown == "alert";
    std::string rows;
    for (const auto& entry : entries) {
        const std::string id = std::to_string(entry.id);
        std::string icons;
        for (int i = 0; i < entry.images; ++i) {
            // The first icon selects the row; further ones open the entry's details.
            icons += i == 0 ? "<img class=\"icon select\" src=\"/img/kind.svg\" alt=\"" + kind_text(entry.kind) + "\">"
                            : "<img class=\"icon detail\" src=\"/img/detail.svg\" alt=\"상세\">";
        }
        // Some devices put the kind's icon into the name cell itself.
        const std::string name_icon = entry.name_icon ? "<img class=\"icon kind\" src=\"/img/kind.svg\" alt=\"" +
                                                            kind_text(entry.kind) + "\"> "
                                                      : "";
        rows += "<tr data-id=\"" + id + "\"><td><input type=\"checkbox\" name=\"entry\" value=\"" + id + "\"" +
                (entry.checked ? " checked" : "") + "></td><td class=\"icons\">" + icons +
                "</td><td class=\"name\">" + name_icon + escape_html(entry.name) + "</td><td>" + kind_text(entry.kind) +
                "</td><td>" + escape_html(destination_text(entry)) + "</td></tr>\n";
    }
    const std::string body =
        "<h1>주소록</h1>\n" +
        (message.empty() || as_alert ? std::string() : "<p class=\"message\">" + escape_html(message) + "</p>\n") +
        "<div class=\"content\">\n<ul class=\"toolbar\">"
        "<li><a href=\"/admin/entry/new\">사용자 추가</a></li>"
        "<li><a href=\"#\" id=\"modify-selected\">변경</a></li>"
        "<li id=\"delete-selected\">삭제</li></ul>\n"
        "<form id=\"delete-form\" method=\"post\" action=\"/admin/addressbook/delete\"></form>\n"
        "<table class=\"list\" id=\"address-list\">\n<thead><tr><td>선택</td><td></td>"
        "<th scope=\"row\" class=\"sortable\" id=\"sort-name\">이름</th><th scope=\"col\">종류</th>"
        "<th scope=\"col\">수신처</th></tr></thead>\n<tbody>\n" +
        rows + "</tbody></table>\n<p>" + std::to_string(entries.size()) + "개 항목</p>\n</div>";
    const std::string script = std::string("const CONFIRM_DELETE = ") + (options.confirm_delete ? "true" : "false") +
                               ";\n" + R"JS(
const body = document.querySelector('#address-list tbody');
const rows = () => [...body.querySelectorAll('tr')];
const ticked = () => rows().filter(r => r.querySelector('input[type=checkbox]').checked);
let ascending = false;
// Sorting redraws the rows: the elements are replaced by new ones.
document.getElementById('sort-name').addEventListener('click', () => {
  ascending = !ascending;
  const name = r => r.querySelector('td.name').textContent;
  const sorted = rows().sort((a, b) => (name(a) < name(b) ? -1 : name(a) > name(b) ? 1 : 0) * (ascending ? 1 : -1));
  body.replaceChildren(...sorted.map(r => r.cloneNode(true)));
});
body.addEventListener('click', event => {
  const row = event.target.closest('tr');
  if (!row) return;
  if (event.target.matches('td.name')) {
    rows().forEach(r => r.classList.toggle('selected', r === row));
  } else if (event.target.matches('img.select')) {
    row.querySelector('input[type=checkbox]').checked = true;
  } else if (event.target.matches('img.detail')) {
    location.href = '/admin/entry/view?id=' + row.dataset.id;
  }
});
document.getElementById('modify-selected').addEventListener('click', event => {
  event.preventDefault();
  const chosen = ticked();
  if (chosen.length !== 1) {
    alert(chosen.length ? '변경할 항목을 하나만 선택하십시오.' : '변경할 항목을 선택하십시오.');
    return;
  }
  location.href = '/admin/entry/edit?id=' + chosen[0].dataset.id;
});
document.getElementById('delete-selected').addEventListener('click', () => {
  const chosen = ticked();
  if (!chosen.length) { alert('삭제할 항목을 선택하십시오.'); return; }
  if (CONFIRM_DELETE && !confirm('선택한 ' + chosen.length + '개 항목을 삭제하시겠습니까?')) return;
  const form = document.getElementById('delete-form');
  for (const row of chosen) {
    const input = document.createElement('input');
    input.type = 'hidden'; input.name = 'entry'; input.value = row.dataset.id;
    form.appendChild(input);
  }
  form.submit();
});
)JS";
    // The refusal as an alert once the list has loaded (as a JSON string: any text is safe in it).
    const std::string alert =
        message.empty() || !as_alert ? "" : "window.addEventListener('load', () => alert(" + nlohmann::json(message).dump() + "));\n";
    return device_document("주소록", body, options.delay_ms, alert + script);
}

std::string entry_detail_page(const AddressBookEntry& entry, const DeviceOptions& options) {
    return device_document("상세",
                           "<h1>항목 상세</h1>\n<p>이름: " + escape_html(entry.name) + "</p><p>종류: " +
                               kind_text(entry.kind) + "</p><p>수신처: " + escape_html(destination_text(entry)) +
                               "</p>\n<p class=\"content\"><a href=\"/admin/addressbook\">주소록으로</a></p>",
                           options.delay_ms);
}

std::string add_wizard_page(const DeviceOptions& options) {
    const std::string body =
        "<h1>사용자 추가</h1>\n<form id=\"entry-form\" method=\"post\" action=\"/admin/entry\" class=\"content\">\n"
        "<section id=\"form_STEP\" class=\"step\">\n" + kind_choices("", false) +
        "<div class=\"buttons\"><input type=\"button\" value=\"취소\" data-go=\"cancel\">"
        "<input type=\"button\" value=\"다음으로 이동\" data-go=\"form_NAME\"></div></section>\n"
        "<section id=\"form_NAME\" class=\"step\" hidden>\n" + field("이름", text_input(options, "entryNameIn", "")) +
        "<div class=\"buttons\"><input type=\"button\" value=\"이전으로 이동\" data-go=\"form_STEP\">"
        "<input type=\"button\" value=\"다음으로 이동\" data-go=\"form_FOLDER\"></div></section>\n"
        "<section id=\"form_FOLDER\" class=\"step\" hidden>\n" + protocol_choices("SMB") +
        field("포트 번호", text_input(options, "folderPortNoIn", "", "text", true)) +
        field("서버 이름", text_input(options, "folderServerNameIn", "")) +
        field("경로", text_input(options, "folderPathIn", "")) +
        field("로그인 사용자 이름", text_input(options, "folderAuthUserNameIn", "")) +
        field("로그인 비밀번호", text_input(options, "wk_folderPasswordIn", "", "password")) +
        field("비밀번호 재입력", text_input(options, "wk_folderPasswordConfirmIn", "", "password")) +
        "<div class=\"buttons\"><input type=\"button\" value=\"이전으로 이동\" data-go=\"form_NAME\">"
        "<input type=\"button\" value=\"다음으로 이동\" data-go=\"form_CONFIRM\"></div></section>\n"
        "<section id=\"form_CONFIRM\" class=\"step\" hidden>\n<p>다음 내용으로 등록합니다.</p>"
        "<p id=\"summary\"></p>\n"
        "<div class=\"buttons\"><input type=\"button\" value=\"이전으로 이동\" data-go=\"form_FOLDER\">"
        "<input type=\"submit\" value=\"확인\"></div></section>\n</form>";
    const std::string script = R"JS(
const form = document.getElementById('entry-form');
const value = name => form.elements[name].value;
const port = form.elements['folderPortNoIn'];
for (const radio of form.querySelectorAll('input[name=protocol]')) {
  radio.addEventListener('change', () => {
    port.disabled = radio.value !== 'FTP' || !radio.checked;
    if (!port.disabled && !port.value) port.value = '21';
  });
}
// Leaving a page checks it, as the device does.
function check(current) {
  if (current === 'form_STEP' && !form.querySelector('#kind_folder').checked)
    return '이 장치에서는 폴더 수신처만 등록할 수 있습니다.';
  if (current === 'form_NAME' && !value('entryNameIn').trim()) return '이름을 입력하십시오.';
  if (current === 'form_FOLDER') {
    if (!form.querySelector('#protocol_FTP').checked) return '프로토콜을 선택하십시오.';
    if (!value('folderServerNameIn')) return '서버 이름을 입력하십시오.';
    if (value('wk_folderPasswordIn') !== value('wk_folderPasswordConfirmIn')) return '비밀번호가 일치하지 않습니다.';
  }
  return '';
}
function show(step) {
  for (const section of form.querySelectorAll('section.step')) section.hidden = true;
  setTimeout(() => {
    document.getElementById(step).hidden = false;
    if (step === 'form_CONFIRM')
      document.getElementById('summary').textContent =
        value('entryNameIn') + ' — ftp://' + value('folderServerNameIn') + ':' + value('folderPortNoIn') + '/';
  }, DEVICE_DELAY_MS);
}
for (const button of form.querySelectorAll('input[data-go]')) {
  button.addEventListener('click', () => {
    const current = button.closest('section').id;
    const target = button.dataset.go;
    if (target === 'cancel') { location.href = '/admin/addressbook'; return; }
    const forward = [...form.querySelectorAll('section.step')].findIndex(s => s.id === target) >
                    [...form.querySelectorAll('section.step')].findIndex(s => s.id === current);
    const problem = forward ? check(current) : '';
    if (problem) { alert(problem); return; }
    show(target);
  });
}
)JS";
    return device_document("사용자 추가", body, options.delay_ms, script);
}

std::string modify_kind_page(const AddressBookEntry& entry, const DeviceOptions& options) {
    const std::string body =
        "<h1>사용자 변경: " + escape_html(entry.name) + "</h1>\n"
        "<form method=\"post\" action=\"/admin/entry/edit\" class=\"content\">\n"
        "<input type=\"hidden\" name=\"id\" value=\"" + std::to_string(entry.id) + "\">"
        "<input type=\"hidden\" name=\"step\" value=\"folder\">\n"
        "<section id=\"form_STEP\">\n" + kind_choices(entry.kind, true) +
        "<div class=\"buttons\"><input type=\"button\" value=\"취소\" onclick=\"location.href='/admin/addressbook'\">"
        "<input type=\"submit\" value=\"다음으로 이동\"></div></section>\n</form>";
    return device_document("사용자 변경", body, options.delay_ms);
}

std::string modify_folder_page(const AddressBookEntry& entry, const DeviceOptions& options) {
    const std::string action = options.confirm_on_top ? "/entry-confirm\" target=\"_top" : "/admin/entry/edit";
    const std::string body =
        "<h1>사용자 변경: " + escape_html(entry.name) + "</h1>\n"
        "<form id=\"folder-form\" method=\"post\" action=\"" + action + "\" class=\"content\">\n"
        "<input type=\"hidden\" name=\"id\" value=\"" + std::to_string(entry.id) + "\">"
        "<input type=\"hidden\" name=\"step\" value=\"confirm\">\n"
        "<section id=\"form_FOLDER\">\n" + protocol_choices(entry.protocol) +
        field("포트 번호", text_input(options, "folderPortNoIn", entry.port)) +
        field("서버 이름", text_input(options, "folderServerNameIn", entry.server)) +
        field("로그인 사용자 이름", text_input(options, "folderAuthUserNameIn", entry.user)) +
        "<p>비밀번호는 이 화면에서 바꾸지 않습니다.</p>\n"
        "<div class=\"buttons\"><input type=\"button\" value=\"취소\" onclick=\"location.href='/admin/addressbook'\">"
        "<input type=\"button\" value=\"다음으로 이동\" id=\"folder-next\"></div></section>\n</form>";
    const std::string script = std::string("const MODIFY_ALERT = ") + (options.modify_alert ? "true" : "false") +
                               ";\n" + R"JS(
document.getElementById('folder-next').addEventListener('click', () => {
  if (MODIFY_ALERT) alert('변경한 설정은 다음 전송부터 적용됩니다.');
  document.getElementById('folder-form').submit();
});
)JS";
    return device_document("사용자 변경", body, options.delay_ms, script);
}

std::string modify_confirm_page(const AddressBookEntry& entry, const FolderDraft& draft, bool on_top_level,
                                const DeviceOptions& options) {
    const std::string action = on_top_level ? "/entry-save" : "/admin/entry/edit";
    const std::string body =
        "<h1>사용자 변경: " + escape_html(entry.name) + "</h1>\n"
        "<form method=\"post\" action=\"" + action + "\" class=\"content\">\n"
        "<input type=\"hidden\" name=\"id\" value=\"" + std::to_string(draft.id) + "\">"
        "<input type=\"hidden\" name=\"step\" value=\"save\">"
        "<input type=\"hidden\" name=\"folderPortNoIn\" value=\"" + escape_html(draft.port) + "\">"
        "<input type=\"hidden\" name=\"folderServerNameIn\" value=\"" + escape_html(draft.server) + "\">"
        "<input type=\"hidden\" name=\"folderAuthUserNameIn\" value=\"" + escape_html(draft.user) + "\">\n"
        "<p>다음 내용으로 변경합니다: ftp://" + escape_html(draft.server) + ":" + escape_html(draft.port) +
        "/ (사용자 " + escape_html(draft.user) + ")</p>\n"
        "<div class=\"buttons\"><input type=\"submit\" value=\"확인\"></div>\n</form>";
    return device_document("사용자 변경", body, options.delay_ms);
}

std::string message_page(const std::string& title, const std::string& text, const std::string& back_link,
                         const std::string& back_text, const DeviceOptions& options) {
    return device_document(title,
                           "<h1>" + escape_html(title) + "</h1>\n<p class=\"message\">" + escape_html(text) +
                               "</p>\n<p><a href=\"" + back_link + "\">" + escape_html(back_text) + "</a></p>",
                           options.delay_ms);
}

std::string kind_icon_svg() {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
           R"(<path d="M1 4h5l1 1h8v9H1z" fill="#e8b53c" stroke="#9a7410"/></svg>)";
}

std::string detail_icon_svg() {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
           R"(<circle cx="8" cy="8" r="7" fill="#2b5b9a"/><rect x="7" y="7" width="2" height="6" fill="#fff"/>)"
           R"(<rect x="7" y="3" width="2" height="2" fill="#fff"/></svg>)";
}
