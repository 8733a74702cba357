#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <chrono>
#include <memory>

class QTcpSocket;

// A stand-in for a poor network between a tablet and its host, on 127.0.0.1: it listens on a
// port the system chose and passes every connection on to `targetPort`, both ways, as the
// bytes come. It can delay what the host sends, hold it back on the links it carries (never
// passed on, nor a close: a link gone silent) and reset those links with a TCP reset, as a
// dropped Wi-Fi does; new connections are passed on again.
class LinkRelay : public QObject
{
    Q_OBJECT

public:
    explicit LinkRelay(quint16 targetPort, QObject *parent = nullptr);
    ~LinkRelay() override;

    quint16 port() const { return server_.serverPort(); }
    // What the host sends reaches the tablet this long after it came.
    void setDelayToClient(std::chrono::milliseconds delay) { delay_ = delay; }
    // From now on what the host sends on the links carried now, also what is still delayed, is
    // held back; links made later pass it on.
    void holdAnswers();
    // Ends every link carried with a TCP reset at both ends and drops what was held.
    void resetLinks();
    // Links carried now.
    int links() const { return int(links_.size()); }
    // Bytes from the host held back so far.
    qint64 heldBytes() const { return heldBytes_; }

private:
    struct Link;
    void accept();
    void toClient(const std::shared_ptr<Link> &link, const QByteArray &bytes);

    QTcpServer server_;
    quint16 targetPort_;
    std::chrono::milliseconds delay_ {0};
    QList<std::shared_ptr<Link>> links_;
    qint64 heldBytes_ = 0;
};
