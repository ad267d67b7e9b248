#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>

namespace splitac::platform {

// Writes the fields of one object under keys, keeping each value's kind (text, signed 64-bit,
// unsigned 64-bit, signed 32-bit) so that a reader gets back exactly what was written.
class KeyedArchiver final {
public:
    // A null text writes nothing: the key then reads back as absent.
    void encodeObject(const QString &value, const QString &key);
    void encodeInt64(qint64 value, const QString &key);
    void encodeUInt64(quint64 value, const QString &key);
    void encodeInt32(qint32 value, const QString &key);

    const nlohmann::json &fields() const { return fields_; }

    // One document whose root is the whole list; T provides encodeWithCoder(KeyedArchiver &) and
    // a static archiveClassName().
    template <class T>
    static nlohmann::json archivedDataWithRootObject(const QList<std::shared_ptr<T>> &list) {
        nlohmann::json objects = nlohmann::json::array();
        for (const auto &item : list) {
            KeyedArchiver coder;
            item->encodeWithCoder(coder);
            objects.push_back(wrapObject(T::archiveClassName(), coder.fields()));
        }
        return wrapRootList(std::move(objects));
    }

    static const char *const ArchiverName;
    static constexpr int Version = 1;

private:
    static nlohmann::json wrapObject(const char *className, const nlohmann::json &fields);
    static nlohmann::json wrapRootList(nlohmann::json objects);

    nlohmann::json fields_ = nlohmann::json::object();
};

} // namespace splitac::platform
