#pragma once

#include <QByteArray>
#include <QMimeData>

#include <cstring>
#include <optional>
#include <type_traits>

// One value carried as its raw bytes under a format name, for drags inside
// the running process. Only plain values (IDs), never pointers: a drop
// reads what any program may have put there.
template <typename T> class MimeData : public QMimeData
{
    static_assert(std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>,
                  "a drag carries plain values, never pointers");

public:
    void setValue(const QString &format, const T &value)
    {
        setData(format, QByteArray(reinterpret_cast<const char *>(&value), sizeof value));
    }

    // Empty unless the format holds exactly one value.
    static std::optional<T> value(const QMimeData *data, const QString &format)
    {
        const QByteArray bytes = data ? data->data(format) : QByteArray();
        if (bytes.size() != qsizetype(sizeof(T)))
            return std::nullopt;
        T v;
        std::memcpy(&v, bytes.constData(), sizeof v);
        return v;
    }
};
