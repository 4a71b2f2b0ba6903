#pragma once
// Runs one page operation and turns a closed browser or page, a call the browser never
// answered and a refused call into that operation's own error text.
#include <string>

#include "connection.h"

namespace browser::detail {

// Why an operation failed when the browser let its deadline pass without an answer.
inline constexpr const char* NO_ANSWER = "the browser did not answer in time";

template <typename F>
auto reported_as(const std::string& what, F&& f) {
    try {
        return f();
    } catch (const ClosedError& e) {
        throw Error(what + " failed: " + e.what());
    } catch (const CallTimeout&) {
        throw Error(what + " failed: " + NO_ANSWER);
    } catch (const ProtocolError& e) {
        throw Error(what + " failed: " + e.what());
    }
}

}  // namespace browser::detail
