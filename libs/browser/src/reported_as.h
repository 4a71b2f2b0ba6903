#pragma once
// Runs one page operation and turns a closed browser or page, a call the browser never
// answered and a refused call into that operation's own error text.
#include <string>

#include "connection.h"

namespace browser::detail {

template <typename F>
auto reported_as(const std::string& what, F&& f) {
    try {
        return f();
    } catch (const ClosedError& e) {
        throw Error(what + " failed: " + e.what());
    } catch (const CallTimeout&) {
        throw Error(what + " failed: the browser did not answer in time");
    } catch (const ProtocolError& e) {
        throw Error(what + " failed: " + e.what());
    }
}

}  // namespace browser::detail
