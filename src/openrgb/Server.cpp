/*
 * Joins Qt's socket signals to the protocol state kept for each client. Accept wraps a new socket
 * in a Client and wires its signals, Read feeds arriving bytes to the Connection and carries out
 * the steps it returns, and Write sends the replies. The signal lambdas hold raw Client pointers
 * while m_clients owns the objects. Since Write can end in Drop, which frees the Client, callers
 * must not touch the pointer after a Write without looking it up again.
 */
#include "openrgb/Server.h"

#include <algorithm>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace tarvelon::openrgb {

struct Server::Client
{
    // A child of the Server, released with deleteLater; the timer below is a child of this socket
    // and goes with it.
    QTcpSocket* socket = nullptr;
    QTimer* partial = nullptr; // runs while a packet is half received
    Connection connection;
};

Server::Server(ServerHost& host, ServerLimits limits, QObject* parent)
    : QObject(parent), m_host(host), m_limits(limits)
{}

Server::~Server()
{
    Close();
}

bool Server::Listen(uint16_t port)
{
    // Listening again starts from nothing: current clients are dropped even if the new port then
    // cannot be had.
    Close();
    m_error.clear();
    auto* ipv4 = new QTcpServer(this);
    if (!ipv4->listen(QHostAddress::LocalHost, port)) {
        m_error =
            ipv4->serverError() == QAbstractSocket::AddressInUseError
                ? QStringLiteral("port %1 is in use by another program (OpenRGB's own server uses 6742)")
                      .arg(port)
                : QStringLiteral("cannot listen on port %1: %2").arg(port).arg(ipv4->errorString());
        delete ipv4;
        return false;
    }
    m_listeners.push_back(ipv4);
    // ::1 on the same port, where the system has IPv6; clients mostly use 127.0.0.1.
    auto* ipv6 = new QTcpServer(this);
    // Asks for serverPort() and not port: given port 0 the system picks a number, say 50123, and
    // ::1 must use that same one.
    if (ipv6->listen(QHostAddress::LocalHostIPv6, ipv4->serverPort()))
        m_listeners.push_back(ipv6);
    else
        delete ipv6;
    for (QTcpServer* listener : m_listeners)
        connect(listener, &QTcpServer::newConnection, this, [this, listener] { Accept(listener); });
    return true;
}

void Server::Close()
{
    for (QTcpServer* listener : m_listeners)
        delete listener;
    m_listeners.clear();
    const bool hadClients = !m_clients.empty();
    for (const std::unique_ptr<Client>& client : m_clients) {
        // Disconnected first because abort() can emit disconnected at once, and Drop would then
        // erase from m_clients in the middle of this loop.
        client->socket->disconnect(this);
        client->socket->abort();
        client->socket->deleteLater();
    }
    m_clients.clear();
    if (hadClients)
        m_host.ClientsChanged();
}

bool Server::Listening() const
{
    return !m_listeners.empty();
}

uint16_t Server::Port() const
{
    return m_listeners.empty() ? 0 : m_listeners.front()->serverPort();
}

std::vector<std::string> Server::ClientNames() const
{
    std::vector<std::string> names;
    for (const std::unique_ptr<Client>& client : m_clients)
        names.push_back(client->connection.ClientName());
    return names;
}

void Server::DeviceListChanged()
{
    const std::vector<uint8_t> packet = DeviceListUpdatedPacket();
    // A copy: a client that cannot take it is dropped on the way.
    std::vector<Client*> clients;
    for (const std::unique_ptr<Client>& client : m_clients)
        clients.push_back(client.get());
    for (Client* client : clients)
        Write(client, packet);
}

void Server::Accept(QTcpServer* listener)
{
    // One signal may stand for several waiting sockets, so they are taken until null. With
    // maxClients at 8, a ninth is aborted without ever getting a Client.
    while (QTcpSocket* socket = listener->nextPendingConnection()) {
        if (ClientCount() >= m_limits.maxClients) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Owned by the server, not the listener: Close deletes listeners first.
        socket->setParent(this);
        auto client = std::make_unique<Client>();
        client->socket = socket;
        client->partial = new QTimer(socket);
        client->partial->setSingleShot(true);
        client->partial->setInterval(m_limits.partialPacketMs);
        Client* raw = client.get();
        m_clients.push_back(std::move(client));
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { Read(raw); });
        connect(socket, &QTcpSocket::disconnected, this, [this, raw] { Drop(raw); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, raw] {
            if (raw->socket->bytesToWrite() > m_limits.maxUnsentBytes)
                Drop(raw);
        });
        connect(raw->partial, &QTimer::timeout, this, [this, raw] { Drop(raw); });
        m_host.ClientsChanged();
        Read(raw); // bytes that came with the connection
    }
}

void Server::Read(Client* client)
{
    const QByteArray bytes = client->socket->readAll();
    client->connection.Feed(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                     std::size_t(bytes.size())));
    const std::string nameBefore = client->connection.ClientName();
    for (;;) {
        const std::vector<Controller> controllers = m_host.Controllers();
        std::optional<Step> step = client->connection.Next(controllers);
        if (!step)
            break;
        // Tested before the action and the reply, so a step that closes the connection has neither
        // carried out.
        if (!step->closeReason.empty()) {
            Drop(client);
            return;
        }
        if (step->action)
            m_host.Apply(*step->action);
        if (!step->reply.empty()) {
            Write(client, step->reply);
            // Write may have dropped a client that stopped reading.
            if (std::none_of(m_clients.begin(), m_clients.end(),
                             [client](const std::unique_ptr<Client>& c) { return c.get() == client; }))
                return;
        }
    }
    if (client->connection.Pending() > 0) {
        // Started only when idle, so a client that trickles single bytes does not push its
        // deadline back with each one.
        if (!client->partial->isActive())
            client->partial->start();
    } else {
        client->partial->stop();
    }
    if (client->connection.ClientName() != nameBefore)
        m_host.ClientsChanged();
}

void Server::Write(Client* client, const std::vector<uint8_t>& bytes)
{
    // Header and body in one write: clients read small packets with one receive.
    client->socket->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    // Counts what Qt still holds for this socket. With the default limit, 1048576 waiting bytes
    // are tolerated and one more drops the client.
    if (client->socket->bytesToWrite() > m_limits.maxUnsentBytes)
        Drop(client);
}

void Server::Drop(Client* client)
{
    const auto found = std::find_if(m_clients.begin(), m_clients.end(),
                                    [client](const std::unique_ptr<Client>& c) { return c.get() == client; });
    // A pointer no longer in the list is only compared, not followed, so a second Drop does
    // nothing.
    if (found == m_clients.end())
        return;
    // Out of the list before the host is told, so ClientCount() and ClientNames() already leave it
    // out; owned keeps the Client alive until the function ends.
    std::unique_ptr<Client> owned = std::move(*found);
    m_clients.erase(found);
    owned->socket->disconnect(this);
    owned->socket->abort();
    owned->socket->deleteLater();
    m_host.ClientsChanged();
}

} // namespace tarvelon::openrgb
