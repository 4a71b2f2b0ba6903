// The particle after a name follows how its last syllable is read.
#include <gtest/gtest.h>

#include "common/particles.h"

namespace {

TEST(Particles, FollowTheLastSyllableAsItIsRead) {
    struct Case {
        const char* name;
        const char* object;
        const char* subject;
        const char* direction;
    };
    const Case cases[] = {
        {"스캔-홍길동", "을", "이", "으로"},          // ㅇ
        {"'김철수'", "를", "가", "로"},                 // a vowel, the quote not read
        {"서울", "을", "이", "로"},                     // ㄹ takes 로
        {"10.0.0.5", "를", "가", "로"},                 // 오
        {"10.0.0.1", "을", "이", "로"},                 // 일
        {"192.168.0.10", "을", "이", "으로"},           // 십
        {"10.0.0.3", "을", "이", "으로"},               // 삼
        {"2층 HP", "를", "가", "로"},                   // 피
        {"Printer-M", "을", "이", "으로"},              // 엠
        {"PC-R", "을", "이", "로"},                     // 알
        {"office", "을/를", "이/가", "으로/로"},        // a word: its reading is not known
        {"", "을/를", "이/가", "으로/로"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.object, particle_after(c.name, Particle::object));
        EXPECT_EQ(c.subject, particle_after(c.name, Particle::subject));
        EXPECT_EQ(c.direction, particle_after(c.name, Particle::direction));
    }
}

}  // namespace
