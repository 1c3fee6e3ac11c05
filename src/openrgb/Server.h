// The OpenRGB SDK server: loopback-only TCP listeners, one Connection per
// client, a limit on clients, and a client that stops reading or sends
// junk dropped without disturbing the others. What a client asks for goes to
// the host, which owns the keyboard.
#pragma once

#include "openrgb/Controller.h"
#include "openrgb/Protocol.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace tarvelon::openrgb {

// What the server needs from the program.
class ServerHost
{
public:
    virtual ~ServerHost() = default;
    // The controllers clients see now: the keyboard, or none while no keyboard
    // is attached. Asked before each request, so a request sees the actions
    // applied before it.
    virtual std::vector<Controller> Controllers() = 0;
    // A checked LED or mode action of a client, on the server's thread.
    virtual void Apply(const Action& action) = 0;
    // A client came, went, or named itself.
    virtual void ClientsChanged() {}
};

struct ServerLimits
{
    int maxClients = 8;
    // Replies a client has not read yet; beyond this it has stopped reading.
    qint64 maxUnsentBytes = 1 << 20;
    // A packet begun and not finished within this time drops the client.
    int partialPacketMs = 10000;
};

class Server : public QObject
{
    Q_OBJECT
public:
    explicit Server(ServerHost& host, ServerLimits limits = {}, QObject* parent = nullptr);
    ~Server() override;

    // Listens on 127.0.0.1 and ::1 (the latter when the system has it). False,
    // with ErrorText() saying why (a port taken by another server, OpenRGB's
    // own included), when 127.0.0.1 cannot be had. Port 0 picks a free one.
    bool Listen(uint16_t port);
    // Stops listening and drops every client.
    void Close();
    bool Listening() const;
    uint16_t Port() const;
    QString ErrorText() const { return m_error; }

    int ClientCount() const { return static_cast<int>(m_clients.size()); }
    // The names clients gave (packet 50); "" for one that gave none.
    std::vector<std::string> ClientNames() const;

    // Tells every client the device list changed (packet 100): the keyboard
    // came or went.
    void DeviceListChanged();

private:
    struct Client;
    void Accept(QTcpServer* listener);
    void Read(Client* client);
    void Write(Client* client, const std::vector<uint8_t>& bytes);
    void Drop(Client* client);

    ServerHost& m_host;
    ServerLimits m_limits;
    std::vector<QTcpServer*> m_listeners;
    std::vector<std::unique_ptr<Client>> m_clients;
    QString m_error;
};

} // namespace tarvelon::openrgb
