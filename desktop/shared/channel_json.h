// The channel's values as JSON and back, for what crosses the audience socket:
// integers stay integers and reals stay reals, so a relayed message arrives as it
// was sent. Bytes have no JSON form.
#pragma once

#include <QVariant>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace pellavo::desktop {

class ChannelJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws ChannelJsonError for bytes and for any value the codec does not carry.
[[nodiscard]] nlohmann::ordered_json jsonOfChannelValue(const QVariant& value);
[[nodiscard]] QVariant channelValueOfJson(const nlohmann::ordered_json& json);

} // namespace pellavo::desktop
