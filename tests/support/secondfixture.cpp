#include "support/secondfixture.h"

#include <cstring>

QJsonObject secondFamilyDevice(const QString &name, int channels, const QJsonObject &extra)
{
    QJsonObject d = DevsimFixture::device(name, QStringLiteral("dvr"), QStringLiteral("admin"),
                                          FleetPassword,
                                          {{"family", "second"},
                                           {"channels", channels},
                                           {"mediaSeed", 7},
                                           {"recordEnd", "2024-03-20"}});
    // Extras go in last, so a key such as "channels" replaces the default.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        d.insert(it.key(), it.value());
    return d;
}

SecondLogin::SecondLogin(quint16 port, const QString &password, qintptr userValue)
    : m_password(password.toUtf8())
{
    DevLoginBlockEx block;
    std::memset(&block, 0, sizeof block);
    block.basic.address = "127.0.0.1";
    block.basic.port = port;
    block.basic.user = "admin";
    // The block holds a bare pointer, so the bytes live in a member and not in a temporary.
    block.basic.password = m_password.constData();
    block.basic.reconnect = 1;
    block.basic.userValue = userValue;
    block.basic.receiver = &receiver;
    session = DevLoginEx(1, &block);
}

SecondLogin::~SecondLogin()
{
    // Runs before the members are destroyed, so the receiver still exists during the logout.
    DevLogout(session);
}
