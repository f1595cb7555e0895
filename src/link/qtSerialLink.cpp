#include "link/qtSerialLink.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QThread>

#include <algorithm>

namespace {

QSerialPort::DataBits data_bits(int bits) {
    switch (bits) {
        case 5:
            return QSerialPort::Data5;
        case 6:
            return QSerialPort::Data6;
        case 7:
            return QSerialPort::Data7;
        default:
            return QSerialPort::Data8;
    }
}

QSerialPort::StopBits stop_bits(int bits) {
    return bits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop;
}

// A write hands the whole command to the port; this only bounds each wait so that a
// port that dies mid-write is noticed.
constexpr int write_wait_ms = 100;

}  // namespace

QtSerialLink::QtSerialLink(PortSettings settings) : settings_(std::move(settings)) {}

QtSerialLink::~QtSerialLink() {
    close();
}

void QtSerialLink::open() {
    close();
    // QSerialPort registers socket notifiers, which need an event dispatcher in the thread
    // (none is run: the waits poll by themselves). An acquisition thread that Qt did not
    // start has none; an event loop object creates it.
    if (QCoreApplication::instance() && !QThread::currentThread()->eventDispatcher()) {
        QEventLoop create_dispatcher;
    }
    port_ = std::make_unique<QSerialPort>();
    port_->setPortName(QString::fromStdString(settings_.name));
    // Parity and flow control stay at the port's defaults (none).
    if (!port_->open(QIODevice::ReadWrite)) raise("cannot open");
    if (!port_->setBaudRate(settings_.baud_rate) ||
        !port_->setDataBits(data_bits(settings_.data_bits)) ||
        !port_->setStopBits(stop_bits(settings_.stop_bits)))
        raise("cannot configure");
}

void QtSerialLink::close() {
    if (port_ && port_->isOpen()) port_->close();
    port_.reset();
}

bool QtSerialLink::is_open() const {
    return port_ && port_->isOpen();
}

QSerialPort& QtSerialLink::port() {
    if (!is_open()) throw SerialLinkError("port " + settings_.name + " is not open");
    return *port_;
}

bool QtSerialLink::node_exists() const {
    const QSerialPortInfo info(QString::fromStdString(settings_.name));
    return QFileInfo::exists(info.systemLocation());
}

void QtSerialLink::raise(const char* what) {
    std::string text = std::string(what) + " port " + settings_.name;
    if (port_) text += ": " + port_->errorString().toStdString();
    // Qt reports an unplugged device as a resource error; a device node that has gone
    // (a closed pseudo-terminal) may fail with other errors first.
    if (port_ && (port_->error() == QSerialPort::ResourceError ||
                  port_->error() == QSerialPort::DeviceNotFoundError || !node_exists()))
        throw SerialPortGone(text);
    throw SerialLinkError(text);
}

void QtSerialLink::write(const std::string& bytes) {
    QSerialPort& p = port();
    const qint64 written = p.write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (written != static_cast<qint64>(bytes.size())) raise("cannot write to");
    while (p.bytesToWrite() > 0) {
        if (!p.waitForBytesWritten(write_wait_ms) && p.error() != QSerialPort::TimeoutError)
            raise("cannot write to");
        p.clearError();
    }
}

std::int64_t QtSerialLink::bytes_waiting() {
    QSerialPort& p = port();
    if (p.error() != QSerialPort::NoError) raise("lost");
    return p.bytesAvailable();
}

std::string QtSerialLink::read(std::int64_t count) {
    QSerialPort& p = port();
    if (count <= 0) return {};
    const QByteArray bytes = p.read(count);
    if (p.error() != QSerialPort::NoError) raise("cannot read from");
    return bytes.toStdString();
}

void QtSerialLink::discard() {
    QSerialPort& p = port();
    if (!p.clear(QSerialPort::AllDirections)) raise("cannot discard on");
    // Bytes already moved into the port's own buffer are pending input as well.
    p.readAll();
}

void QtSerialLink::wait_for_input(int timeout_ms) {
    QSerialPort& p = port();
    if (p.bytesAvailable() > 0) return;
    if (p.waitForReadyRead(std::max(0, timeout_ms))) return;
    // A time-out is the normal outcome of a quiet wait; anything else means the port
    // has gone (unplugged device, closed terminal).
    const auto error = p.error();
    if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError) raise("lost");
    p.clearError();
}
