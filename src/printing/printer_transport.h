#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

// Carries one finished job to a thermal printer.
class PrinterTransport
{
public:
    virtual ~PrinterTransport() = default;
    // Returns once the printer has taken the bytes; throws AppException otherwise.
    virtual void send(const QByteArray &bytes) = 0;
};

// A network printer on raw TCP: one connection per job, written, flushed and closed; nothing
// is read back. The job counts as sent only once the printer has taken every byte (the
// system's send queue drained, where the system tells it), so a printer that accepts the
// connection and reads nothing fails as one that does not answer. The socket lives in the calling thread's event loop, so send() may run on any
// thread; it is always released before send() returns.
class TcpPrinterTransport : public PrinterTransport
{
public:
    TcpPrinterTransport(QString host, int port,
        std::chrono::milliseconds connectTimeout = std::chrono::seconds(5),
        std::chrono::milliseconds writeTimeout = std::chrono::seconds(15),
        std::chrono::milliseconds closeTimeout = std::chrono::seconds(15));

    // Refuses when the connection fails or is not made within the connect time-out ("Không
    // kết nối được máy in host:port. …(reason)"), or when writing or closing do not finish
    // within their time-outs ("Máy in host:port không phản hồi (quá thời gian chờ)."); writing
    // ends when the printer has acknowledged the last byte. A port
    // outside 1..65535 fails like a refused connection, without any attempt.
    void send(const QByteArray &bytes) override;

    const QString &host() const { return host_; }
    int port() const { return port_; }

private:
    QString host_;
    int port_;
    std::chrono::milliseconds connectTimeout_;
    std::chrono::milliseconds writeTimeout_;
    std::chrono::milliseconds closeTimeout_;
};

// A paired Bluetooth printer: no desktop supports it, so every send refuses through the
// platform's Bluetooth send.
class BluetoothPrinterTransport : public PrinterTransport
{
public:
    using BluetoothSend = std::function<void(const QString &address, const QByteArray &bytes)>;

    // `platformSend` is the platform services' Bluetooth send; none refuses the same way.
    explicit BluetoothPrinterTransport(QString address, BluetoothSend platformSend = {});

    // Always throws AppException "Thiết bị này không hỗ trợ in qua Bluetooth.".
    void send(const QByteArray &bytes) override;

private:
    QString address_;
    BluetoothSend platformSend_;
};
