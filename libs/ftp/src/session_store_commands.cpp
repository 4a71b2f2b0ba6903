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
    // The file is made now, in the folder as it is now: what happens to the path before
    // the data connection comes no longer matters.
    std::shared_ptr<Upload> upload;
    try {
        auto mark = [writer = handler->options().mark_from_network, text = network_mark(peer)](const fs::path& file) {
            if (writer) writer(file, text);
            else write_network_mark(file, text);
        };
        UploadHooks hooks{handler->options().on_upload, std::move(mark),
                          std::shared_ptr<NameNumbers>(records, &records->numbers)};
        upload = std::make_shared<Upload>(control.get_executor(), home, path.virtual_path, std::move(hooks));
    } catch (const std::system_error& e) {
        report_refused(path.virtual_path, e.code() == std::errc::file_exists ? UploadRefusal::NOT_A_FILE : UploadRefusal::NO_FOLDER);
        reply(553, "Could not create file.");
        return;
    }
    begin_transfer(
        opening,
        [this, upload](tcp::socket socket) {
            // The transfer holds its session (and the upload) until it ends.
            TransferDone done = [self = shared_from_this(), upload](TransferEnd end, std::uint64_t bytes,
                                                                     const std::string& detail) {
                upload->finish(upload_end(end), bytes, detail, [self, end, detail](const UploadReport& stored) {
                    if (stored.end == UploadEnd::STORED) self->last_stored = std::chrono::steady_clock::now();
                    self->end_transfer(end == TransferEnd::COMPLETE && stored.end != UploadEnd::STORED ? TransferEnd::LOCAL_ERROR : end,
                                       detail);
                });
            };
            run_transfer(make_receive(std::move(socket), upload->take_file(), transfer_pace(),
                                      std::move(done)));
        },
        [upload] { upload->finish(UploadEnd::NO_DATA_CONNECTION, 0, {}); });
}

void Session::report_refused(std::string_view arg, UploadRefusal why) {
    if (handler->options().on_upload) handler->options().on_upload(refused_upload(cwd, arg, why));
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
