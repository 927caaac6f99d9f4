#include "ux_kit/forms/ux_owner_call.h"

#include <QWidget>

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <typeinfo>

namespace pellavo::ux {

namespace {

std::string ownerFailureTypeName(const std::type_info& type)
{
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    return out;
}

} // namespace

void uxReportCallbackFailure(const char* area, const char* callback, std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: falha em %s (%s: %s)\n", area, callback, ownerFailureTypeName(typeid(e)).c_str(),
                     e.what());
    } catch (...) {
        // Not a standard exception: nothing more to tell than that it failed.
        std::fprintf(stderr, "%s: falha em %s (desconhecida)\n", area, callback);
    }
}

void uxCallOwner(const char* area, const char* what, const std::function<void()>& fn)
{
    (void)uxGuardedCall(area, what, fn);
}

int uxOwnWidth(const QWidget* child, int room)
{
    room = std::max(0, room);
    if (child->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag) {
        return std::min(room, child->maximumWidth());
    }
    const int hint = std::max(child->sizeHint().width(), child->minimumSizeHint().width());
    return std::min({room, std::clamp(hint, child->minimumWidth(), child->maximumWidth())});
}

int uxHeightAt(const QWidget* child, int width)
{
    int h = child->hasHeightForWidth() ? child->heightForWidth(width) : -1;
    if (h < 0) {
        h = child->sizeHint().height();
    }
    return std::clamp(h, child->minimumHeight(), child->maximumHeight());
}

} // namespace pellavo::ux
