#include <gtest/gtest.h>

#ifdef _WIN32
#include <string>
#include <vector>

#include "platform/text.h"

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> utf8;
    for (int i = 0; i < argc; ++i) utf8.push_back(platform::to_utf8(argv[i]));
    std::vector<char*> pointers;
    for (auto& arg : utf8) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    int count = argc;
    testing::InitGoogleTest(&count, pointers.data());
    return RUN_ALL_TESTS();
}
#else
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
#endif
