#include "device_server.h"

#include <charconv>
#include <chrono>
#include <ctime>
#include <stdexcept>

#include <httplib.h>

#include "device_pages.h"
#include "ftp_upload.h"
#include "scan_document.h"

namespace {

constexpr const char* HTML = "text/html; charset=utf-8";
constexpr auto SCAN_TIME_LIMIT = std::chrono::seconds(10);
constexpr const char* LOGIN_REFUSED_TEXT = "로그인 사용자 이름 또는 비밀번호가 올바르지 않습니다.";

std::string session_token(const httplib::Request& request) {
    const std::string cookies = request.get_header_value("Cookie");
    const std::string key = std::string(SESSION_COOKIE) + "=";
    std::size_t position = 0;
    while ((position = cookies.find(key, position)) != std::string::npos) {
        if (position == 0 || cookies[position - 1] == ' ' || cookies[position - 1] == ';') {
            const auto start = position + key.size();
            const auto end = cookies.find(';', start);
            return cookies.substr(start, end == std::string::npos ? std::string::npos : end - start);
        }
        position += key.size();
    }
    return {};
}

std::optional<int> parse_id(const std::string& text) {
    int id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return id;
}

void redirect(httplib::Response& response, const std::string& location) {
    response.status = 303;
    response.set_header("Location", location);
}

// Named like a device names its scans; the running number keeps two scans in one
// millisecond apart.
std::string scan_file_name() {
    static std::atomic<unsigned> number{0};
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm parts{};
    localtime_r(&seconds, &parts);
    char name[80];
    std::snprintf(name, sizeof name, "scan_%04d%02d%02d_%02d%02d%02d_%03d_%04u.pdf", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  static_cast<int>(millis), ++number % 10000);
    return name;
}

}  // namespace

DeviceServer::DeviceServer(DeviceOptions options, const HttpsMode& https) : options(std::move(options)) {
    if (https.kind == HttpsMode::Kind::none) {
        server = std::make_unique<httplib::Server>();
    } else {
        auto tls = std::make_unique<httplib::SSLServer>(https.certificate_file.c_str(), https.key_file.c_str());
        if (!tls->is_valid()) throw std::runtime_error("cannot load the certificate " + https.certificate_file);
        server = std::move(tls);
    }
    add_routes();
}

DeviceServer::~DeviceServer() = default;

int DeviceServer::bind(int port) {
    const int bound = port == 0 ? server->bind_to_any_port("127.0.0.1")
                                : (server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    return bound;
}

void DeviceServer::seed(std::vector<AddressBookEntry> entries) {
    seed_entries = std::move(entries);
    book.reset(seed_entries);
}

void DeviceServer::serve() { server->listen_after_bind(); }

void DeviceServer::stop() { server->stop(); }

nlohmann::json DeviceServer::state() const {
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& entry : book.entries()) entries.push_back(to_json(entry));
    std::lock_guard lock(scans_mutex);
    return {{"entries", entries},
            {"logins", logins.load()},
            {"failed_logins", failed_logins.load()},
            {"logouts", logouts.load()},
            {"open_sessions", sessions.count()},
            {"most_open_sessions", sessions.most_open()},
            {"scans", scans}};
}

void DeviceServer::add_routes() {
    auto& s = *server;
    // Every page of the work area needs a login; without one it falls back to the start page.
    auto logged_in = [this](const httplib::Request& request) { return sessions.is_open(session_token(request)); };
    auto page = [](httplib::Response& response, const std::string& html) {
        response.set_header("Cache-Control", "no-store");
        response.set_content(html, HTML);
    };

    // "?work=addressbook": after a save answered on the top-level page, the address book again.
    s.Get("/", [=](const httplib::Request& request, httplib::Response& response) {
        const std::string work = request.get_param_value("work");
        page(response, frameset_page(work == "addressbook" ? "/admin/addressbook"
                                     : request.has_param("login") ? "/admin/?login=failed"
                                                                  : "/admin/"));
    });
    s.Get("/header", [=, this](const httplib::Request& request, httplib::Response& response) {
        page(response, header_page(logged_in(request), options));
    });
    s.Get("/login", [=, this](const httplib::Request&, httplib::Response& response) {
        page(response, login_page("", options));
    });
    s.Post("/login", [=, this](const httplib::Request& request, httplib::Response& response) {
        if (request.get_param_value("userid_work") != options.admin_id ||
            request.get_param_value("password_work") != options.admin_password) {
            ++failed_logins;
            if (options.login_failure == "home") return redirect(response, "/?login=failed");
            page(response, login_page(LOGIN_REFUSED_TEXT, options));
            return;
        }
        ++logins;
        response.set_header("Set-Cookie",
                            std::string(SESSION_COOKIE) + "=" + sessions.open() + "; Path=/; HttpOnly; SameSite=Strict");
        redirect(response, "/");
    });
    s.Get("/logout", [=, this](const httplib::Request& request, httplib::Response& response) {
        if (sessions.close(session_token(request))) ++logouts;
        response.set_header("Set-Cookie", std::string(SESSION_COOKIE) + "=; Path=/; Max-Age=0");
        redirect(response, "/");
    });

    s.Get("/admin/", [=, this](const httplib::Request& request, httplib::Response& response) {
        const bool refused = request.get_param_value("login") == "failed";
        page(response, work_home_page(logged_in(request), refused ? LOGIN_REFUSED_TEXT : "", options));
    });
    s.Get("/admin/device", [=, this](const httplib::Request& request, httplib::Response& response) {
        if (!logged_in(request)) return redirect(response, "/admin/");
        page(response, device_menu_page(options));
    });
    s.Get("/admin/jobs", [=, this](const httplib::Request& request, httplib::Response& response) {
        if (!logged_in(request)) return redirect(response, "/admin/");
        page(response, message_page("작업 목록", "진행 중인 작업이 없습니다.", "/admin/", "처음으로", options));
    });
    s.Get("/admin/addressbook", [=, this](const httplib::Request& request, httplib::Response& response) {
        if (!logged_in(request)) return redirect(response, "/admin/");
        page(response, address_book_page(book.entries(), options));
    });
    // A refused save in the work frame: a page of its own, or the address book with the text.
    auto refusal = [=, this](httplib::Response& response, const std::string& title, const std::string& text) {
        if (options.refusal_shown == "page")
            return page(response, message_page(title, text, "/admin/addressbook", "주소록으로", options));
        page(response, address_book_page(book.entries(), options, text));
    };
    s.Post("/admin/addressbook/delete", [=, this](const httplib::Request& request, httplib::Response& response) {
        if (!logged_in(request)) return redirect(response, "/admin/");
        if (!options.refuse_delete.empty())
            return refusal(response, "삭제 실패", options.refuse_delete);
        std::vector<int> ids;
        const auto count = request.get_param_value_count("entry");
        for (std::size_t i = 0; i < count; ++i)
            if (auto id = parse_id(request.get_param_value("entry", i))) ids.push_back(*id);
        book.remove(ids);
        redirect(response, "/admin/addressbook");
    });
    s.Get("/admin/entry/view", [=, this](const httplib::Request& request, httplib::Response& response) {
        if (!logged_in(request)) return redirect(response, "/admin/");
        const auto id = parse_id(request.get_param_value("id"));
        const auto entry = id ? book.find(*id) : std::nullopt;
        if (!entry) return redirect(response, "/admin/addressbook");
        page(response, entry_detail_page(*entry, options));
    });

    // Adding: the wizard runs in the page; its last "확인" posts the whole form.
    s.Get("/admin/entry/new", [=, this](const httplib::Request& request, httplib::Response& response) {
        if (!logged_in(request)) return redirect(response, "/admin/");
        page(response, add_wizard_page(options));
    });
    s.Post("/admin/entry", [=, this](const httplib::Request& request, httplib::Response& response) {
        if (!logged_in(request)) return redirect(response, "/admin/");
        AddressBookEntry entry;
        entry.name = request.get_param_value("entryNameIn");
        entry.kind = request.get_param_value("kind");
        entry.protocol = request.get_param_value("protocol");
        entry.port = request.get_param_value("folderPortNoIn");
        entry.server = request.get_param_value("folderServerNameIn");
        entry.user = request.get_param_value("folderAuthUserNameIn");
        entry.password = request.get_param_value("wk_folderPasswordIn");
        const auto back = [&](const std::string& why) { refusal(response, "등록 실패", why); };
        if (!options.refuse_add.empty()) return back(options.refuse_add);
        if (entry.kind != "folder") return back("폴더 수신처만 등록할 수 있습니다.");
        if (entry.name.empty()) return back("이름이 없습니다.");
        if (!options.allow_duplicates && book.find_by_name(entry.name)) return back("같은 이름의 항목이 이미 있습니다.");
        if (entry.password != request.get_param_value("wk_folderPasswordConfirmIn"))
            return back("비밀번호가 일치하지 않습니다.");
        if (!options.forget_additions) book.add(entry);
        redirect(response, "/admin/addressbook");
    });

    // Modifying: one page per step, carried by the server.
    s.Get("/admin/entry/edit", [=, this](const httplib::Request& request, httplib::Response& response) {
        if (!logged_in(request)) return redirect(response, "/admin/");
        const auto id = parse_id(request.get_param_value("id"));
        const auto entry = id ? book.find(*id) : std::nullopt;
        if (!entry) return redirect(response, "/admin/addressbook");
        page(response, modify_kind_page(*entry, options));
    });
    auto modify_step = [=, this](const httplib::Request& request, httplib::Response& response, bool on_top) {
        const std::string home = on_top ? "/" : "/admin/";
        if (!logged_in(request)) return redirect(response, home);
        const auto id = parse_id(request.get_param_value("id"));
        auto entry = id ? book.find(*id) : std::nullopt;
        if (!entry) return redirect(response, on_top ? "/" : "/admin/addressbook");
        const std::string step = request.get_param_value("step");
        FolderDraft draft{entry->id, request.get_param_value("folderPortNoIn"),
                          request.get_param_value("folderServerNameIn"),
                          request.get_param_value("folderAuthUserNameIn")};
        if (step == "folder") {
            page(response, modify_folder_page(*entry, options));
        } else if (step == "confirm") {
            page(response, modify_confirm_page(*entry, draft, on_top, options));
        } else if (step == "save" && !options.refuse_modify.empty() && !on_top) {
            refusal(response, "변경 실패", options.refuse_modify);
        } else if (step == "save" && !options.refuse_modify.empty()) {
            page(response, message_page("변경 실패", options.refuse_modify, "/", "처음으로", options));
        } else if (step == "save") {
            entry->port = draft.port;
            entry->server = draft.server;
            entry->user = draft.user;
            book.replace(*entry);
            redirect(response, on_top ? "/?work=addressbook" : "/admin/addressbook");
        } else {
            response.status = 400;
        }
    };
    s.Post("/admin/entry/edit", [=](const httplib::Request& request, httplib::Response& response) {
        modify_step(request, response, false);
    });
    s.Post("/entry-confirm", [=](const httplib::Request& request, httplib::Response& response) {
        modify_step(request, response, true);
    });
    s.Post("/entry-save", [=](const httplib::Request& request, httplib::Response& response) {
        modify_step(request, response, true);
    });

    s.Get("/img/kind.svg", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(kind_icon_svg(), "image/svg+xml");
    });
    s.Get("/img/detail.svg", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(detail_icon_svg(), "image/svg+xml");
    });

    s.Get("/state", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(state().dump(2), "application/json");
    });
    s.Post("/reset", [this](const httplib::Request&, httplib::Response& response) {
        book.reset(seed_entries);
        sessions.clear();
        logins = failed_logins = logouts = 0;
        {
            std::lock_guard lock(scans_mutex);
            scans = nlohmann::json::array();
        }
        response.set_content(state().dump(2), "application/json");
    });
    s.Post("/send-scan", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string name = request.get_param_value("entry");
        const auto entry = book.find_by_name(name);
        nlohmann::json result = {{"entry", name}};
        if (!entry || entry->kind != "folder" || entry->protocol != "FTP") {
            result["ok"] = false;
            result["error"] = "no FTP folder destination named \"" + name + "\"";
            response.status = 404;
        } else {
            const std::string file_name = scan_file_name();
            const std::string document = scan_document("Scanned by MFP-SIM 3000 to " + file_name);
            try {
                ftp_upload({entry->server, entry->port, entry->user, entry->password}, file_name, document,
                           SCAN_TIME_LIMIT);
                result["ok"] = true;
                result["file"] = file_name;
                result["bytes"] = document.size();
            } catch (const std::exception& e) {
                result["ok"] = false;
                result["error"] = e.what();
                response.status = 502;
            }
            std::lock_guard lock(scans_mutex);
            scans.push_back(result);
        }
        response.set_content(result.dump(2), "application/json");
    });
}
