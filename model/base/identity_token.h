// Stands for one living object in caches that compare by identity. A key holds the
// token, not the object's address: the token cannot be freed and reused while a key
// holds it, so a later object at the same address never matches an old key. A copy
// of the owner is another object and gets a token of its own.
#pragma once

#include <memory>

namespace pellavo::model {

class IdentityToken {
public:
    IdentityToken() = default;
    IdentityToken(const IdentityToken&) {}
    IdentityToken& operator=(const IdentityToken&) { return *this; }

    [[nodiscard]] const std::shared_ptr<const int>& held() const { return m_token; }

private:
    std::shared_ptr<const int> m_token = std::make_shared<const int>(0);
};

} // namespace pellavo::model
