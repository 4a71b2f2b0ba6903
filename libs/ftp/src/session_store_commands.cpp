// Storing: STOR, APPE and STOU.
#include <random>

#include "ftp/local_folder.h"
#include "local_files.h"
#include "network_mark.h"
#include "session.h"
#include "upload.h"

namespace ftp {

using asio::ip::tcp;
namespace fs = std::filesystem;

void Session::store(const ResolvedPath& path, std::string opening) {
    if (path.virtual_path == "/") {
        reply(553, "Could not create file.");
        return;
    }
    if (!data) {
        reply(425, "Use PORT, PASV, EPRT or EPSV first.");
        return;
    }
    const Options& options = handler->options();
    const std::string address = peer.to_string();
    // A nearly full disk, or an unknown address past its day's allowance, takes nothing;
    // each is told once (until space is back, once a day), not for every try.
    if (!records->disk.has_room(home, options)) {
        if (records->disk.tell_once()) report_refused(path.virtual_path, UploadRefusal::LOW_DISK);
        reply(452, "Insufficient storage space.");
        return;
    }
    if (!known_peer && !records->allowance.allows(address)) {
        if (records->allowance.tell_once(address)) report_refused(path.virtual_path, UploadRefusal::DAILY_LIMIT);
        reply(452, "Insufficient storage space; this address has stored enough for today.");
        return;
    }
    // The file is made now, in the folder as it is now: what happens to the path before
    // the data connection comes no longer matters.
    std::shared_ptr<Upload> upload;
    try {
        std::function<void(const fs::path&)> mark;
        if (options.mark_from_network || writes_network_marks()) {
            mark = [writer = options.mark_from_network, text = network_mark(peer)](const fs::path& file) {
                if (writer) writer(file, text);
                else write_network_mark(file, text);
            };
        }
        UploadHooks hooks{options.on_upload, std::move(mark), std::shared_ptr<NameNumbers>(records, &records->numbers),
                          known_peer || records->allowance.numbered_today(address) < options.numbered_names_per_address,
                          address};
        upload = std::make_shared<Upload>(control.get_executor(), home, path.virtual_path, std::move(hooks));
    } catch (const std::system_error& e) {
        report_refused(path.virtual_path, e.code() == std::errc::file_exists ? UploadRefusal::NOT_A_FILE : UploadRefusal::NO_FOLDER);
        reply(553, "Could not create file.");
        return;
    }
    // Why it was ended for room, if it was.
    auto no_room = std::make_shared<UploadRefusal>(UploadRefusal::NONE);
    TransferPace pace = transfer_pace();
    pace.may_go_on = [records = records, handler = handler, home = home, address, known = known_peer,
                      no_room](std::uint64_t moved) {
        if (!records->disk.has_room(home, handler->options())) {
            records->disk.tell_once();  // this upload's end says so
            *no_room = UploadRefusal::LOW_DISK;
            return false;
        }
        if (!known && !records->allowance.fits(address, moved)) {
            records->allowance.tell_once(address);
            *no_room = UploadRefusal::DAILY_LIMIT;
            return false;
        }
        return true;
    };
    const std::string asked = path.virtual_path.substr(1);
    begin_transfer(
        opening,
        [this, upload, pace, no_room, asked, address](tcp::socket socket) {
            // The transfer holds its session (and the upload) until it ends.
            TransferDone done = [self = shared_from_this(), upload, no_room, asked, address](
                                    TransferEnd end, std::uint64_t bytes, const std::string& detail) {
                auto then = [self, end, detail, asked, address](const UploadReport& kept) {
                    if (kept.end == UploadEnd::STORED) self->last_stored = std::chrono::steady_clock::now();
                    if (!self->known_peer && kept.bytes > 0) {
                        self->records->allowance.count(address, kept.bytes, kept.end == UploadEnd::STORED && kept.path != asked);
                    }
                    self->end_transfer(end == TransferEnd::COMPLETE && kept.end != UploadEnd::STORED ? TransferEnd::LOCAL_ERROR : end,
                                       detail);
                };
                upload->finish(upload_end(end), bytes, detail, std::move(then), *no_room);
            };
            run_transfer(make_receive(std::move(socket), upload->take_file(), pace, std::move(done)));
        },
        [upload] { upload->finish(UploadEnd::NO_DATA_CONNECTION, 0, {}); });
}

void Session::report_refused(std::string_view arg, UploadRefusal why) {
    if (handler->options().on_upload) handler->options().on_upload(refused_upload(cwd, arg, why, peer.to_string()));
}

void Session::cmd_stor(const std::string& arg) {
    std::optional<ResolvedPath> path;
    UploadRefusal why = upload_refusal(home, cwd, arg, path);
    if (why == UploadRefusal::NONE) {
        store(*path, "Ok to send data.");
        return;
    }
    report_refused(arg, why);
    if (why == UploadRefusal::OUTSIDE_HOME) reply(550, "Permission denied.");
    else if (why == UploadRefusal::NOT_A_FILE) reply(553, "Could not create file.");
    else reply(553, "File name not allowed.");
}

void Session::cmd_appe(const std::string& arg) {
    auto path = resolve(arg);
    if (!path) return;
    if (path->virtual_path == "/" || is_folder(path->real) || !is_folder(path->real.parent_path())) {
        reply(553, "Could not create file.");
        return;
    }
    fs::path target = path->real;
    begin_transfer("Ok to send data.", [this, target](tcp::socket socket) {
        try {
            File file(target, File::Mode::WRITE_APPEND);
            run_transfer(make_receive(std::move(socket), std::move(file), transfer_pace(),
                                      transfer_done()));
        } catch (const std::system_error&) {
            std::error_code ignored;
            socket.close(ignored);
            reply(553, "Could not create file.");
            transfer_finished();
        }
    });
}

void Session::cmd_stou(const std::string& arg) {
    // A fresh name in the working folder (or after the given stem), never one that exists.
    std::string stem = arg.empty() ? "upload" : arg;
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem + "." + std::to_string(random() % 1000000);
        auto path = resolve_in_home(home, cwd, name);
        if (!path) break;
        std::error_code ec;
        if (entry_exists(path->real)) continue;
        store(*path, "FILE: " + name);
        return;
    }
    reply(553, "Could not create a unique file name.");
}

}  // namespace ftp
