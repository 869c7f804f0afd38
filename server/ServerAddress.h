// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QSqlDatabase;

// A server named as psql takes it, by a libpq connection URI:
// postgresql://ROLE:PASSWORD@HOST:PORT/DATABASE?sslmode=...&sslrootcert=...
// A host beginning with "/" is the folder of the server's unix socket.
class ServerAddress
{
public:
    QString host;
    int port = 5432;
    QString database;
    QString role;
    QString password;
    // The URI's other parameters (sslmode, sslrootcert, ...) as libpq
    // keywords with their values, in the URI's order.
    QStringList options;

    // Seconds a connection may take where the URI sets no connect_timeout.
    static constexpr int ConnectTimeout = 5;

    // Empty `why` when the text is such a URI; otherwise what is wrong, in
    // Russian.
    static ServerAddress parse(const QString &uri, QString *why);
    // The lab's server from the system-wide settings that name the class
    // folder (key Server), empty when none.
    static QString systemServer();

    // The URI without the password, for messages and the status.
    QString display() const;
    QString option(const QString &keyword) const;
    // Whether a student's password crosses the network only to this server
    // with its certificate checked: a unix socket, or TLS with verify-full.
    bool verifiesServer() const;

    // A connection of QtSql's PostgreSQL driver under the name, not opened.
    QSqlDatabase connection(const QString &connectionName) const;
};
