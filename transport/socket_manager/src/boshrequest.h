// One request channel of the BOSH transport: whether a request is out and
// the response it brought back, until that is read.
#pragma once

#include <QByteArray>

namespace socket_manager {

class BoshRequest
{
public:
    explicit BoshRequest(int index);

    void setNotAvailable() { m_available = false; }
    void setReadyToRead(const QByteArray& bytes);
    void setInitialBytesRead(QByteArray bytes);
    QByteArray readBytesRead();

    bool hasData() const { return m_hasData; }
    bool isFirstChannel() const { return m_firstChannel; }
    bool isAvailable() const { return m_available; }

private:
    QByteArray m_bytesRead;
    bool m_hasData = false;
    bool m_firstChannel;
    bool m_available = true;
};

} // namespace socket_manager
