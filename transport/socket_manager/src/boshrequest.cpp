/*
 * Holds the state of one BOSH request channel: available until a request goes out, then holding
 * the response handed in until readBytesRead takes it, which makes the channel available again.
 */
#include "socket_manager/boshrequest.h"

#include "logging/logmanager.h"
#include "socket_manager/bodyhelper.h"

namespace socket_manager {

BoshRequest::BoshRequest(int index)
    : m_firstChannel(index == 0)
{
}

void BoshRequest::setReadyToRead(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        LOG_ENTRY(HTTP) << "\n\tBody: Empty";
    else
        LOG_ENTRY(HTTP) << "\n\tIncoming Body: " << BodyHelper::logText(bytes);
    m_bytesRead = bytes;
    m_hasData = true;
}

void BoshRequest::setInitialBytesRead(QByteArray bytes)
{
    if (bytes.isEmpty())
        LOG_ENTRY(ERROR) << "BoshHttp::setInitialBytesRead - source are empty";
    m_bytesRead = bytes;
    m_hasData = true;
    m_available = false;
}

QByteArray BoshRequest::readBytesRead()
{
    // A channel still available hands over nothing, even with data stored.
    if (m_available)
        return QByteArray();
    QByteArray bytes;
    bytes.swap(m_bytesRead);
    m_hasData = false;
    m_available = true;
    return bytes;
}

} // namespace socket_manager
