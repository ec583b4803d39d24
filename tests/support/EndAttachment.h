// What an administrator does to a workstation's attachment: ends it from an attachment of
// his own, as a server restart or a network cut would end it.
#pragma once

#include <QString>

#include "data/Connection.h"
#include "data/Statement.h"
#include "support/TestChain.h"

namespace quiravo::test {

// The server's number of the connection's current attachment.
inline qlonglong AttachmentId(Connection& connection) {
    return Statement(connection, QStringLiteral("select current_connection from rdb$database"))
        .Select()[0]
        .value(0)
        .toLongLong();
}

// Ends attachment `id` to `path` through a SYSDBA attachment of its own; once this returns
// every later call on the ended attachment fails.
inline void EndAttachment(const QString& path, qlonglong id) {
    Connection administrator;
    administrator.SetCredentials(TestChain::User(), TestChain::Password());
    administrator.SetDatabaseName(path);
    administrator.Connect();
    Statement(administrator,
              QStringLiteral("delete from mon$attachments where mon$attachment_id = :Id"))
        .Bind(QStringLiteral("Id"), id)
        .Execute();
}

// Ends the attachment `connection` holds to its current database.
inline void EndAttachmentOf(Connection& connection) {
    EndAttachment(connection.DatabaseName(), AttachmentId(connection));
}

}  // namespace quiravo::test
