#pragma once
// Korean particles after a name that a text does not know in advance (an entry name,
// an address): 을/를, 이/가 and 으로/로 follow how the name's last syllable is read.

#include <string>
#include <string_view>

enum class Particle { object, subject, direction };  // 을/를, 이/가, 으로/로

namespace particles_detail {

// How the name ends when read aloud: with a final consonant, with ㄹ (which takes 로
// like a vowel), with a vowel, or unknown (a Latin word whose reading is not known).
enum class Ending { consonant, rieul, vowel, unknown };

// Letter names as Koreans read them: L 엘 and R 알 end in ㄹ, M 엠 and N 엔 in a
// consonant, every other letter in a vowel.
inline Ending letter_ending(char letter) {
    switch (letter) {
    case 'L': case 'R': return Ending::rieul;
    case 'M': case 'N': return Ending::consonant;
    default: return Ending::vowel;
    }
}

// 영 일 이 삼 사 오 육 칠 팔 구; a 0 after a digit is 십, 백, 천 or 만, all with a
// final consonant other than ㄹ, as is 영 itself.
inline Ending digit_ending(char digit) {
    switch (digit) {
    case '1': case '7': case '8': return Ending::rieul;
    case '0': case '3': case '6': return Ending::consonant;
    default: return Ending::vowel;
    }
}

inline bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The last Hangul syllable, letter or digit decides; quotes, brackets and other marks
// after it are not read.
inline Ending ending_of(std::string_view name) {
    for (std::size_t end = name.size(); end > 0;) {
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(name[start]) & 0xC0) == 0x80) --start;
        const std::string_view unit = name.substr(start, end - start);
        end = start;
        if (unit.size() == 3) {
            const char32_t c = (char32_t(unit[0] & 0x0F) << 12) | (char32_t(unit[1] & 0x3F) << 6) | char32_t(unit[2] & 0x3F);
            if (c >= 0xAC00 && c <= 0xD7A3) {
                const int final_consonant = static_cast<int>((c - 0xAC00) % 28);
                return final_consonant == 0 ? Ending::vowel : final_consonant == 8 ? Ending::rieul : Ending::consonant;
            }
            continue;
        }
        if (unit.size() != 1) continue;
        const char c = unit[0];
        if (c >= '0' && c <= '9') return digit_ending(c);
        if (!is_ascii_letter(c)) continue;
        // One letter, or letters all in capitals (an abbreviation such as "IT"), are read
        // letter by letter; a word in small letters is read as a word, unknown here.
        std::size_t word = start;
        while (word > 0 && is_ascii_letter(name[word - 1])) --word;
        const std::string_view letters = name.substr(word, start + 1 - word);
        for (char l : letters)
            if (l >= 'a' && l <= 'z') return letters.size() == 1 ? letter_ending(static_cast<char>(l - 'a' + 'A')) : Ending::unknown;
        return letter_ending(c);
    }
    return Ending::unknown;
}

}  // namespace particles_detail

// The particle that follows name: "을" or "를", "이" or "가", "으로" or "로". A name whose
// reading is not known gets both forms, the one after a consonant first ("을/를").
inline std::string particle_after(std::string_view name, Particle particle) {
    using particles_detail::Ending;
    const Ending ending = particles_detail::ending_of(name);
    const char* after_consonant = particle == Particle::object ? "을" : particle == Particle::subject ? "이" : "으로";
    const char* after_vowel = particle == Particle::object ? "를" : particle == Particle::subject ? "가" : "로";
    switch (ending) {
    case Ending::consonant: return after_consonant;
    case Ending::rieul: return particle == Particle::direction ? after_vowel : after_consonant;
    case Ending::vowel: return after_vowel;
    case Ending::unknown: break;
    }
    return std::string(after_consonant) + "/" + after_vowel;
}

// name followed directly by its particle.
inline std::string with_particle(std::string_view name, Particle particle) {
    return std::string(name) + particle_after(name, particle);
}
