#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "environment/settings.h"
#include "platform/owner_lock.h"
#include "platform/paths.h"
#include "testing/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_bytes(const fs::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

class SettingsFile : public ::testing::Test {
protected:
    testing_support::TemporaryFolder temporary{"tavro-settings"};
    const fs::path& folder = temporary.path();
    const fs::path file = folder / "Tavro" / "tavro_settings.json";
};

TEST_F(SettingsFile, WritesTheExactBytes) {
    struct Case { const char* what; SettingsMap map; std::string bytes; };
    SettingsMap three;
    three["last_ftp_server"] = "192.168.0.7";
    three["last_entry_name"] = "스캔PC";
    three["ftp_folder"] = "C:\\Scan";
    SettingsMap awkward;
    awkward["last_entry_name"] = "say \"hi\"\t\x01\x1f\n/";
    SettingsMap extras = SettingsMap::parse(
        R"({"zeta": 1, "ftp_folder": "D:\\받은 스캔", "list": [1, 2.5, true, null, [], {}, ["a", {"b": false}]], "obj": {"x": {}}})");
    extras["last_entry_name"] = "new";
    const Case cases[] = {
        {"empty map", SettingsMap::object(), "{}"},
        {"the three keys", three,
         "{\r\n  \"last_ftp_server\": \"192.168.0.7\",\r\n  \"last_entry_name\": \"스캔PC\",\r\n"
         "  \"ftp_folder\": \"C:\\\\Scan\"\r\n}"},
        {"escapes", awkward, "{\r\n  \"last_entry_name\": \"say \\\"hi\\\"\\t\\u0001\\u001f\\n/\"\r\n}"},
        {"extra keys kept in place", extras,
         "{\r\n  \"zeta\": 1,\r\n  \"ftp_folder\": \"D:\\\\받은 스캔\",\r\n  \"list\": [\r\n    1,\r\n    2.5,\r\n"
         "    true,\r\n    null,\r\n    [],\r\n    {},\r\n    [\r\n      \"a\",\r\n      {\r\n        \"b\": false\r\n"
         "      }\r\n    ]\r\n  ],\r\n  \"obj\": {\r\n    \"x\": {}\r\n  },\r\n  \"last_entry_name\": \"new\"\r\n}"},
    };
    for (const auto& c : cases) {
        save_settings(c.map, file);
        EXPECT_EQ(c.bytes, read_bytes(file)) << c.what;
        EXPECT_EQ(c.map, load_settings(file)) << c.what;
    }
}

TEST_F(SettingsFile, NewKeysFollowInTheOrderFirstSet) {
    SettingsMap map = load_settings(file);  // absent: empty
    map["last_ftp_server"] = "";
    map["last_entry_name"] = "";
    map["ftp_folder"] = "x";
    map["last_entry_name"] = "again";
    save_settings(map, file);
    EXPECT_EQ("{\r\n  \"last_ftp_server\": \"\",\r\n  \"last_entry_name\": \"again\",\r\n  \"ftp_folder\": \"x\"\r\n}",
              read_bytes(file));
}

TEST_F(SettingsFile, BrokenFilesLoadAsEmptyAndStayUntouched) {
    struct Case { const char* what; std::string bytes; };
    const Case cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF{\"last_entry_name\": \"a\"}"},
        {"cut off", "{\"last_entry_name\": \"a"},
        {"invalid UTF-8", "{\"last_entry_name\": \"\xB5\xB5\"}"},
        {"not JSON", "last_entry_name=a"},
        {"top level not an object", "[\"last_entry_name\"]"},
        {"empty", ""},
    };
    fs::create_directories(file.parent_path());
    for (const auto& c : cases) {
        write_bytes(file, c.bytes);
        EXPECT_EQ(SettingsMap::object(), load_settings(file)) << c.what;
        EXPECT_EQ(c.bytes, read_bytes(file)) << c.what;
    }
    EXPECT_EQ(SettingsMap::object(), load_settings(folder / "absent.json"));
    EXPECT_EQ(SettingsMap::object(), load_settings(file.parent_path()));  // a folder in its place
}

// Nesting deeper than the loader's limit counts as a broken file: nothing deep ever
// reaches the map, so neither the load nor the next save can run out of stack.
TEST_F(SettingsFile, NestingBeyondTheLimitLoadsAsEmptyAndSavesStillWork) {
    auto nested = [](int levels) {
        // The top-level object is the first level.
        return "{\"deep\": " + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
    };
    auto nested_objects = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += "{\"a\": ";
        text += "1";
        return text + std::string(levels, '}');
    };
    struct Case { const char* what; std::string bytes; bool loads; };
    const Case cases[] = {
        {"256 levels", nested(256), true},
        {"257 levels", nested(257), false},
        {"100,000 levels", nested(100000), false},
        {"brackets inside a string do not count", "{\"a\": \"" + std::string(1000, '[') + "\\\"\"}", true},
        {"objects count like arrays", nested_objects(257), false},
    };
    fs::create_directories(file.parent_path());
    for (const auto& c : cases) {
        write_bytes(file, c.bytes);
        SettingsMap map = load_settings(file);
        EXPECT_EQ(c.loads, !map.empty()) << c.what;
        EXPECT_EQ(c.bytes, read_bytes(file)) << c.what;
        map["last_entry_name"] = "x";
        EXPECT_NO_THROW(save_settings(map, file)) << c.what;
        EXPECT_EQ(map, load_settings(file)) << c.what;
    }
}

#ifndef _WIN32
// The file may hold the administrator's password: a new one is for its owner alone,
// and a save keeps whatever mode the user gave the old one.
TEST_F(SettingsFile, SaveKeepsTheFilesModeAndANewFileIsPrivate) {
    SettingsMap map;
    map["last_entry_name"] = "a";
    save_settings(map, file);
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(file).permissions()) << "new file";
    for (auto mode : {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read, fs::perms::owner_read}) {
        fs::permissions(file, mode);
        save_settings(map, file);
        EXPECT_EQ(mode, fs::status(file).permissions());
    }
}
#endif

// An interrupted save leaves its temporary file behind; the next save clears ours away
// and nothing else.
TEST_F(SettingsFile, SaveRemovesTemporaryFilesLeftByInterruptedSaves) {
    fs::create_directories(file.parent_path());
    const char* stale[] = {".tavro_settings.json.a1B2c3", ".tavro_settings.json.XXXXXX"};
    const char* others[] = {".tavro_settings.json.a1B2c", ".tavro_settings.json.a1B2c3.bak", ".other.json.a1B2c3",
                            "tavro_settings.json.a1B2c3", ".tavro_settings.json.a1-2c3"};
    for (const char* name : stale) write_bytes(file.parent_path() / name, "{");
    for (const char* name : others) write_bytes(file.parent_path() / name, "{");
    save_settings(SettingsMap::object(), file);
    for (const char* name : stale) EXPECT_FALSE(fs::exists(file.parent_path() / name)) << name;
    for (const char* name : others) EXPECT_TRUE(fs::exists(file.parent_path() / name)) << name;
}

// Two saves at once (the program and tavroctl): neither takes the other's temporary
// file for one an interrupted save left behind.
TEST_F(SettingsFile, SaveLeavesAConcurrentWritersTemporaryFileAlone) {
    fs::create_directories(file.parent_path());
    const auto writing = file.parent_path() / ".tavro_settings.json.q7W3e9";
    auto writer = platform::OwnerLock::create(writing);
    ASSERT_TRUE(writer);
    writer->write("{\"half\": ");
    save_settings(SettingsMap::object(), file);
    EXPECT_TRUE(fs::exists(writing)) << "a live writer's file was removed";
    writer->release();
    save_settings(SettingsMap::object(), file);
    EXPECT_FALSE(fs::exists(writing)) << "once its writer has gone it is left over";
}

TEST_F(SettingsFile, AcceptsAnyLineEnds) {
    fs::create_directories(file.parent_path());
    write_bytes(file, "{\n\"a\": 1,\r\n\"ftp_folder\": 5}");
    auto map = load_settings(file);
    EXPECT_EQ(1, map["a"]);
    // A known key that does not hold text reads as absent but stays in the map.
    EXPECT_EQ("C:\\Scan", settings_text(map, "ftp_folder", "C:\\Scan"));
    EXPECT_EQ(5, map["ftp_folder"]);
}

TEST_F(SettingsFile, FailedSaveReportsAndKeepsTheOldFile) {
    SettingsMap map;
    map["last_entry_name"] = "old";
    save_settings(map, file);
    const std::string before = read_bytes(file);

    // The file's place is taken by a folder that cannot be replaced.
    auto blocked = folder / "blocked.json";
    fs::create_directories(blocked / "content");
    EXPECT_THROW(save_settings(map, blocked), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(blocked / "content"));

    // The settings folder's place is taken by a file.
    auto occupied = folder / "occupied";
    write_bytes(occupied, "x");
    try {
        save_settings(map, occupied / "tavro_settings.json");
        ADD_FAILURE() << "save into a file succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("occupied")) << e.what();
    }
    EXPECT_EQ(before, read_bytes(file));
}

TEST(SettingsLocation, FollowsLocalAppData) {
    const auto saved = platform::environment_variable("LOCALAPPDATA");
#ifdef _WIN32
    _wputenv_s(L"LOCALAPPDATA", L"C:\\Users\\me\\AppData\\Local");
    EXPECT_EQ(fs::path(L"C:\\Users\\me\\AppData\\Local\\Tavro\\tavro_settings.json"), settings_file_location());
    if (saved) _wputenv_s(L"LOCALAPPDATA", fs::path(platform::utf8_to_path(*saved)).c_str());
    EXPECT_EQ("C:\\Scan", default_receive_folder());
#else
    setenv("LOCALAPPDATA", "", 1);
    EXPECT_EQ(fs::path("Tavro/tavro_settings.json"), settings_file_location());
    unsetenv("LOCALAPPDATA");
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(fs::path("/tmp/cfg/Tavro/tavro_settings.json"), settings_file_location());
    unsetenv("XDG_CONFIG_HOME");
    const auto home = platform::environment_variable("HOME");
    setenv("HOME", "/home/user", 1);
    EXPECT_EQ(fs::path("/home/user/.config/Tavro/tavro_settings.json"), settings_file_location());
    EXPECT_EQ("/home/user/Scan", default_receive_folder());
    if (home) setenv("HOME", home->c_str(), 1);
    if (saved) setenv("LOCALAPPDATA", saved->c_str(), 1);
#endif
}

}  // namespace
