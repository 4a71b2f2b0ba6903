#include <gtest/gtest.h>

#include "ftp/path_resolver.h"
#include "ftp_test_client.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

TEST(PathResolver, NormalisesEveryFormIntoTheVirtualTree) {
    struct Case { std::string cwd, arg, expected; };
    const Case cases[] = {
        {"/", "", "/"},
        {"/", "a.pdf", "/a.pdf"},
        {"/sub", "a.pdf", "/sub/a.pdf"},
        {"/sub", "/a.pdf", "/a.pdf"},
        {"/sub", "..", "/"},
        {"/", "../../..", "/"},
        {"/", "/../../etc/passwd", "/etc/passwd"},
        {"/sub", "..\\..\\..\\x", "/x"},
        {"/", "\\\\server\\share\\x", "/server/share/x"},
        {"/", "a/./b//c/", "/a/b/c"},
        {"/a/b", "../../../..", "/"},
        {"/", "...", "/..."},
        {"/", "스캔/../스캔.pdf", "/스캔.pdf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, ftp::normalize_virtual_path(c.cwd, c.arg).value_or("<refused>"))
            << "cwd " << c.cwd << " arg " << c.arg;
    }
    EXPECT_FALSE(ftp::normalize_virtual_path("/", std::string("a\0b", 3)));
    EXPECT_FALSE(ftp::normalize_virtual_path("/", "a\nb"));
}

TEST(PathResolver, WindowsNameRules) {
    const std::pair<std::string, bool> cases[] = {
        {"scan.pdf", true}, {"스캔 001.pdf", true}, {"CONSOLE.txt", true}, {"COM10", true}, {"..a", true},
        {"CON", false}, {"con.txt", false}, {"NUL", false}, {"nul .pdf", false}, {"COM1", false},
        {"lpt9.log", false}, {"CONIN$", false}, {"COM\xC2\xB9", false}, {"a:stream", false}, {"a<b", false},
        {"a>b", false}, {"a\"b", false}, {"a|b", false}, {"a?b", false}, {"a*b", false}, {"trailing.", false},
        {"trailing ", false}, {"tab\tname", false},
    };
    for (const auto& [name, allowed] : cases) {
        EXPECT_EQ(allowed, !ftp::windows_name_problem(name)) << name;
    }
}

class ResolverOnDisk : public ::testing::Test {
protected:
    ResolverOnDisk() {
        fs::create_directories(home / "sub");
        fs::create_directories(outside);
        ftp_test::write_file(outside / "secret.txt", "x");
    }
    // Symbolic links need rights that a Windows account may lack.
    bool link(const fs::path& target, const fs::path& name) {
        std::error_code ec;
        fs::is_directory(target) ? fs::create_directory_symlink(target, name, ec) : fs::create_symlink(target, name, ec);
        return !ec;
    }
    ftp_test::TempFolder temp;
    fs::path home = temp.path() / "home";
    fs::path outside = temp.path() / "outside";
};

TEST_F(ResolverOnDisk, StaysInsideTheHomeAndMapsTheRest) {
    auto resolved = ftp::resolve_in_home(home, "/sub", "../../outside/secret.txt");
    ASSERT_TRUE(resolved);
    EXPECT_EQ("/outside/secret.txt", resolved->virtual_path);
    EXPECT_EQ(fs::canonical(home) / "outside" / "secret.txt", resolved->real);

    auto korean = ftp::resolve_in_home(home, "/", "스캔.pdf");
    ASSERT_TRUE(korean);
    EXPECT_EQ(fs::canonical(home) / platform::utf8_to_path("스캔.pdf"), korean->real);
}

TEST_F(ResolverOnDisk, LinksLeadingOutAreRefusedAndLinksInsideFollowed) {
    if (!link(outside, home / "out") || !link(outside / "secret.txt", home / "secret-link") ||
        !link(outside / "missing.txt", home / "dangling") || !link(home / "sub", home / "inside")) {
        GTEST_SKIP() << "this account cannot make symbolic links";
    }
    for (std::string arg : {"out", "out/secret.txt", "out/new.txt", "secret-link", "dangling", "/sub/../out/x"}) {
        ftp::PathError why{};
        EXPECT_FALSE(ftp::resolve_in_home(home, "/", arg, &why)) << arg;
        EXPECT_EQ(ftp::PathError::OUTSIDE_HOME, why) << arg;
    }
    auto inside = ftp::resolve_in_home(home, "/", "inside/new.pdf");
    ASSERT_TRUE(inside);
    EXPECT_EQ(fs::canonical(home / "sub") / "new.pdf", inside->real);
}

TEST_F(ResolverOnDisk, NamesThisSystemCannotHoldAreBadNames) {
    // On Windows these would open a device or an alternate stream; Linux stores them.
    const bool windows = fs::path::preferred_separator == '\\';
    for (std::string arg : {"CON", "sub/nul.txt", "a.pdf:stream", "name.", "a?.pdf"}) {
        ftp::PathError why{};
        auto resolved = ftp::resolve_in_home(home, "/", arg, &why);
        EXPECT_EQ(!windows, resolved.has_value()) << arg;
        if (windows) {
            EXPECT_EQ(ftp::PathError::BAD_NAME, why) << arg;
        }
    }
    ftp::PathError why{};
    EXPECT_FALSE(ftp::resolve_in_home(home, "/", "a\nb", &why));
    EXPECT_EQ(ftp::PathError::BAD_NAME, why);
}

TEST(ShownName, EveryByteThatStartsNoCharacterIsEscaped) {
    const std::pair<std::string, std::string> cases[] = {
        {"스캔.pdf", "스캔.pdf"},
        {"\xF5\x80\x80.pdf", "\\xF5\\x80\\x80.pdf"},  // lead bytes past U+10FFFF
        {"\xFF\xFE.pdf", "\\xFF\\xFE.pdf"},
        {"\xC0\xAF", "\\xC0\\xAF"},  // an overlong "/"
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
        {"a\u2028b", "a\\u2028b"},
    };
    for (const auto& [name, shown] : cases) EXPECT_EQ(shown, ftp::shown_name(name)) << shown;
}

}  // namespace
