#pragma once
// The three payload files the installer carries.
//
// They travel inside installer.exe as resources, so one downloaded file is enough. A
// "payload" folder beside the installer, where there is one, is used in their place
// (builds and tests). Either way `resource` names "payload\<name>" in the resource
// directory: the installer's own folder, or the temporary folder the embedded copies
// are unpacked into.

#include <filesystem>
#include <string>

namespace installer {

class Payload {
public:
    Payload();
    ~Payload();  // removes the temporary folder of unpacked copies
    Payload(const Payload&) = delete;
    Payload& operator=(const Payload&) = delete;

    // The full path of payload file `name`. An embedded copy is unpacked on first use;
    // a name with no copy still gets its path, which then does not exist.
    // Throws std::runtime_error when an embedded copy cannot be unpacked.
    std::filesystem::path resource(const std::string& name);

private:
    std::filesystem::path resource_directory;
    bool from_embedded_copies = false;
};

}  // namespace installer
