#pragma once

#include <com/sun/star/task/PasswordRequest.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/task/XInteractionRequest.hpp>
#include <cppuhelper/implbase1.hxx>

#include <atomic>

namespace cf {

// Answers every question of a load with "abort" and remembers whether a
// password was asked for: a load must never wait for a person (a hidden one
// cannot be answered, and an embedded one would hold the window for the
// watchdog's whole time behind a dialog of the office).
class RefusingHandler : public cppu::WeakImplHelper1<css::task::XInteractionHandler>
{
public:
    std::atomic<bool> passwordAsked = false;

    void SAL_CALL handle(const css::uno::Reference<css::task::XInteractionRequest> &request) override
    {
        css::task::PasswordRequest password;
        if (request->getRequest() >>= password)
            passwordAsked = true;
        const css::uno::Sequence<css::uno::Reference<css::task::XInteractionContinuation>> choices
            = request->getContinuations();
        for (const auto &c : choices) {
            css::uno::Reference<css::task::XInteractionAbort> abort(c, css::uno::UNO_QUERY);
            if (abort.is()) {
                abort->select();
                return;
            }
        }
    }
};

} // namespace cf
