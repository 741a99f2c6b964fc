// The session layer's exchanges (binding the resource, opening the session,
// listing the server's services, answering another entity's questions about
// this client) and every step of an in-band bytestream transfer.
#pragma once

#include "command_library/transaction.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace ibb {
class TransferSession;
}

namespace command_library {

class BindResource : public Transaction
{
public:
    explicit BindResource(QString resource);
    QString getResourceId() const { return m_resource; }
    void setResourceId(const QString& resource) { m_resource = resource; }

private:
    QString m_resource;
};

class SetSessionId : public Transaction
{
public:
    SetSessionId();
};

class ListServices : public Transaction
{
public:
    using Service = QPair<QString, std::shared_ptr<object_library::JabberId>>;

    ListServices();
    void addService(QString name, std::shared_ptr<object_library::JabberId> jid);
    QList<Service> getServices() const { return m_services; }

private:
    QList<Service> m_services;
};

// A request for this client's information (GET_CLIENT_INFO) or version
// (GET_CLIENT_VERSION), and the answer that goes back under its id.
class GetClientInformation : public Transaction
{
public:
    GetClientInformation(CommandType type, std::shared_ptr<object_library::JabberId> requester, QString requestId);

    bool isATransaction() const override { return false; }

    void setClientName(const QString& name) { m_clientName = name; }
    void setClientVersion(const QString& version) { m_clientVersion = version; }
    void setLanguage(const QString& language) { m_language = language; }
    void setOs(QString branch, QString brand, QString model);
    // Brand, branch and model separated by single blanks.
    QString getOs() const;

    QString getClientName() const { return m_clientName; }
    QString getOsBranch() const { return m_osBranch; }
    QString getOsBrand() const { return m_osBrand; }
    QString getOsModel() const { return m_osModel; }
    QString getClientVersion() const { return m_clientVersion; }
    QString getLanguage() const { return m_language; }
    std::shared_ptr<object_library::JabberId> getRequesterJid() const { return m_requester; }

private:
    QString m_clientName;
    QString m_osBranch;
    QString m_osBrand;
    QString m_osModel;
    QString m_clientVersion;
    QString m_language;
    std::shared_ptr<object_library::JabberId> m_requester;
};

class IBBCommand : public Transaction
{
public:
    enum SubCommands {
        INITIATE_STREAM = 0,
        OPEN_STREAM = 1,
        DATA_STREAM = 2,
        CLOSE_STREAM = 3,
        REPLY = 4,
    };
    enum ErrorCodes {
        ERROR_NONE = 0,
        ERROR_BAD_REQUEST = 400,
        ERROR_FORBIDDEN = 403,
        ERROR_FEATURE_NOT_IMPLEMENTED = 501,
    };

    IBBCommand(const SubCommands& subCommand, std::shared_ptr<ibb::TransferSession> session,
               std::shared_ptr<object_library::JabberId> from, std::shared_ptr<object_library::JabberId> to);
    // The reply to a received step, sent as a plain command under its id.
    explicit IBBCommand(QString replyId);

    void setErrorCode(const ErrorCodes& code) { m_errorCode = code; }
    void setErrorType(const ErrorType& type) { m_errorType = type; }
    // An empty text keeps the id.
    void setTransactionId(QString id);
    void setFromJid(const std::shared_ptr<object_library::JabberId>& from) { m_from = from; }
    void setToJid(const std::shared_ptr<object_library::JabberId>& to) { m_to = to; }
    void setSession(const std::shared_ptr<ibb::TransferSession>& session) { m_session = session; }
    // The condition an error reply names; without one it follows the code.
    void setErrorCondition(const ErrorCondition& condition) { m_errorCondition = condition; }
    // A reply remembers which step it answers: the answer to an offer names
    // the chosen stream method.
    void setAnsweredSubCommand(const SubCommands& subCommand) { m_answered = subCommand; }

    std::shared_ptr<object_library::JabberId> getFromJid() const override { return m_from; }
    bool isATransaction() const override { return m_transactionFlag; }

    SubCommands getSubCommand() const { return m_subCommand; }
    std::shared_ptr<object_library::JabberId> getToJid() const { return m_to; }
    std::shared_ptr<ibb::TransferSession> getSession() const { return m_session; }
    ErrorCodes getErrorCode() const { return m_errorCode; }
    // -1 when no type is set.
    ErrorType getErrorType() const { return m_errorType; }
    // -1 when no condition is set.
    ErrorCondition getErrorCondition() const { return m_errorCondition; }
    SubCommands getAnsweredSubCommand() const { return m_answered; }

private:
    SubCommands m_subCommand;
    std::shared_ptr<object_library::JabberId> m_from;
    std::shared_ptr<object_library::JabberId> m_to;
    std::shared_ptr<ibb::TransferSession> m_session;
    ErrorCodes m_errorCode = ERROR_NONE;
    ErrorType m_errorType = static_cast<ErrorType>(-1);
    ErrorCondition m_errorCondition = static_cast<ErrorCondition>(-1);
    SubCommands m_answered = REPLY;
    bool m_transactionFlag;
};

} // namespace command_library
