// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

// Shared by the simulator's tests: a plain HTTP client for a running simulator, one request to a
// simulator just started, and a strict reader for its state document.

#include "sim_process.h"

#include <QList>
#include <QString>
#include <QXmlStreamReader>
#include <chrono>
#include <httplib.h>
#include <optional>
#include <string>
#include <utility>

namespace simtest {

using namespace std::chrono_literals;

inline const QString defaultPassword = QStringLiteral(QUORVANE_DEFAULT_PASSWORD);
inline const std::string statePath = "/current_state.xml";

// The query the panel sends: "?pw=" password "&" command.
inline std::string stateQuery(const QString& password, const std::string& command = {}) {
    return statePath + "?pw=" + password.toStdString() + "&" + command;
}

inline httplib::Client clientFor(const SimProcess& sim, std::chrono::milliseconds readTimeout = 5s) {
    httplib::Client client("127.0.0.1", sim.port());
    client.set_connection_timeout(2s);
    client.set_read_timeout(readTimeout);
    client.set_write_timeout(2s);
    // Targets go out exactly as written, as the panel sends them.
    client.set_url_encode(false);
    return client;
}

// What one GET brought back from a simulator just started, and how long it took to come.
struct FirstAnswer {
    httplib::Result result;
    std::chrono::milliseconds took;
};

// Starts sim and GETs target from it with a fresh client; took covers the request alone. nullopt, with
// the reason in sim.errorString(), when the simulator does not start.
inline std::optional<FirstAnswer> startAndGet(SimProcess& sim, const std::string& target,
                                              std::chrono::milliseconds readTimeout = 5s) {
    if (!sim.start()) {
        return std::nullopt;
    }
    auto client = clientFor(sim, readTimeout);
    const auto sent = std::chrono::steady_clock::now();
    auto result = client.Get(target);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    return FirstAnswer{std::move(result), took};
}

// A relay element as an XML reader finds it, apart from sim/base's builder: its tag and its texts as
// they stand, so that the tests check what the builder wrote.
struct DocumentRelay {
    QString element;
    QString name;
    QString state;
};

// The relays of a well-formed state document: <CurrentState> holding elements that each hold exactly
// a Name element and then a State element. nullopt, with the reason in error, for anything else.
inline std::optional<QList<DocumentRelay>> readStateDocument(const std::string& body, QString& error) {
    QXmlStreamReader xml(QByteArray::fromStdString(body));
    QList<DocumentRelay> relays;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("CurrentState")) {
        error = QStringLiteral("root element is not CurrentState");
        return std::nullopt;
    }
    while (xml.readNextStartElement()) {
        DocumentRelay relay{xml.name().toString(), {}, {}};
        if (!xml.readNextStartElement() || xml.name() != QLatin1String("Name")) {
            error = relay.element + QStringLiteral(": first child is not Name");
            return std::nullopt;
        }
        relay.name = xml.readElementText();
        if (!xml.readNextStartElement() || xml.name() != QLatin1String("State")) {
            error = relay.element + QStringLiteral(": second child is not State");
            return std::nullopt;
        }
        relay.state = xml.readElementText();
        if (xml.readNextStartElement()) {
            error = relay.element + QStringLiteral(": unexpected child ") + xml.name().toString();
            return std::nullopt;
        }
        relays << relay;
    }
    xml.readNext(); // past </CurrentState>
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
    }
    if (xml.hasError()) {
        error = xml.errorString();
        return std::nullopt;
    }
    return relays;
}

// Fetches and reads the current document with the right password; nullopt (and error) on any failure.
inline std::optional<QList<DocumentRelay>> fetchRelays(const SimProcess& sim, const QString& password,
                                                       QString& error, const std::string& command = {}) {
    auto client = clientFor(sim);
    const auto result = client.Get(stateQuery(password, command));
    if (!result) {
        error =
            QStringLiteral("request failed: ") + QString::fromStdString(httplib::to_string(result.error()));
        return std::nullopt;
    }
    if (result->status != 200) {
        error = QStringLiteral("status %1").arg(result->status);
        return std::nullopt;
    }
    return readStateDocument(result->body, error);
}

// The numbers of the relays whose state is 1, ascending.
inline QList<int> relaysOn(const QList<DocumentRelay>& relays) {
    QList<int> on;
    for (qsizetype i = 0; i < relays.size(); ++i) {
        if (relays.at(i).state == QLatin1String("1")) {
            on << static_cast<int>(i + 1);
        }
    }
    return on;
}

} // namespace simtest
