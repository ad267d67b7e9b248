#pragma once

#include <QMetaType>
#include <QVariantList>

namespace splitac::net {

// A set of request parameters (members without order or repetition). In a query each member is
// written under the set's own key, without brackets, in the sorted order of their text.
struct ParameterSet final {
    QVariantList members;
};

} // namespace splitac::net

Q_DECLARE_METATYPE(splitac::net::ParameterSet)
