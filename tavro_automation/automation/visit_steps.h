#pragma once

#include <string>
#include <utility>

// The step of the visit that runs now, named for the user, so that a failure can say
// where it happened. Some steps say what their failure most likely means.
class VisitSteps {
public:
    enum class Meaning {
        none,
        login_answered,  // the first page after the login: the login may have been refused
        entry_found,     // the entry's name in the address book: it may not be there
    };

    void begin(std::string name, Meaning meaning = Meaning::none) {
        current = std::move(name);
        current_meaning = meaning;
    }
    const std::string& name() const { return current; }
    Meaning meaning() const { return current_meaning; }

private:
    std::string current;
    Meaning current_meaning = Meaning::none;
};
