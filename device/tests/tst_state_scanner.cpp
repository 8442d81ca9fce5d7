// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "device/state_scanner.h"
#include "document_text.h"
#include "sim/base/state_document.h"

#include <QTest>
#include <array>
#include <optional>
#include <string>
#include <vector>

using device::RelayIndex;
using device::StateScanner;
using support::codePoints;
using support::describeText;
using support::RelayFace;
using support::utf8;

namespace {

// What one relay's scan gave: no name means scanName failed; a name without state means scanState
// failed after it.
struct RelayOutcome {
    std::optional<std::u32string> name;
    std::optional<std::int16_t> state;
    bool operator==(const RelayOutcome&) const = default;
};
using Outcomes = std::vector<RelayOutcome>;

RelayOutcome ok(std::u32string name, std::int16_t state) {
    return {std::move(name), state};
}
RelayOutcome stateFails(std::u32string name) {
    return {std::move(name), std::nullopt};
}
RelayOutcome nameFails() {
    return {};
}

QString describe(const RelayOutcome& outcome) {
    if (!outcome.name) {
        return QStringLiteral("name fails");
    }
    return QStringLiteral("name %1, %2")
        .arg(describeText(*outcome.name),
             outcome.state ? QStringLiteral("state %1").arg(*outcome.state) : QStringLiteral("state fails"));
}

// Drives the scanner the way the update pass does: relay by relay, stopping at the first failure.
// The documents are written as code points, so that positions in them are plainly characters.
Outcomes scanAll(const std::u32string& codePoints) {
    const QString document = QString::fromStdU32String(codePoints);
    StateScanner scanner(document);
    Outcomes outcomes;
    for (RelayIndex relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        const auto name = scanner.scanName(relay);
        if (!name) {
            outcomes.push_back(nameFails());
            break;
        }
        const auto state = scanner.scanState();
        outcomes.push_back({name->toString().toStdU32String(), state});
        if (!state) {
            break;
        }
    }
    return outcomes;
}

// --- documents -----------------------------------------------------------------------------------

std::u32string number(long long n) {
    std::u32string text;
    for (const char c : std::to_string(n)) {
        text.push_back(static_cast<char32_t>(c));
    }
    return text;
}

std::u32string repeated(char32_t c, std::size_t count) {
    // Parentheses: braces would pick the initializer-list constructor.
    return std::u32string(count, c); // NOLINT(modernize-return-braced-init-list)
}

// The simulator's default names, with states of every kind, grayed (2) among them.
const std::vector<RelayFace>& standardRelays() {
    static const std::vector<RelayFace> relays = [] {
        constexpr std::array<std::int16_t, device::relayCount> states{1, 0, 1, 1, 0, 0, 1, 0,
                                                                      2, 1, 0, 1, 0, 1, 0, 1};
        std::vector<RelayFace> result;
        for (std::size_t i = 0; i < states.size(); ++i) {
            result.push_back({codePoints(sim::defaultRelayNames().at(i)), states.at(i)});
        }
        return result;
    }();
    return relays;
}

const RelayFace& standard(int relay) {
    return standardRelays().at(static_cast<std::size_t>(relay - 1));
}

// The documents are the module's own (sim/base/state_document.h), held as code points.
const std::u32string prologue = codePoints(sim::documentHead());

std::u32string relayElement(int relay, const std::u32string& name, const std::u32string& state) {
    return codePoints(sim::relayElement(relay, sim::RelayText{utf8(name), utf8(state)}));
}

std::u32string standardElement(int relay) {
    return relayElement(relay, standard(relay).name, number(standard(relay).state));
}

// The 16 standard relay elements, with some replaced.
std::vector<std::u32string> standardElements() {
    std::vector<std::u32string> elements;
    for (int relay = device::firstRelay; relay <= device::lastRelay; ++relay) {
        elements.push_back(standardElement(relay));
    }
    return elements;
}

// The elements one a line; `before` comes ahead of <CurrentState>.
std::u32string documentOf(const std::vector<std::u32string>& elements, const std::u32string& before = {}) {
    std::vector<std::string> texts;
    texts.reserve(elements.size());
    for (const auto& element : elements) {
        texts.push_back(utf8(element));
    }
    const std::string prelude = utf8(before);
    sim::DocumentLayout layout;
    layout.prelude = prelude;
    return codePoints(sim::documentOf(texts, layout));
}

std::u32string standardDocument() {
    return documentOf(standardElements());
}

std::u32string withElement(int relay, const std::u32string& replacement) {
    auto elements = standardElements();
    elements.at(static_cast<std::size_t>(relay - 1)) = replacement;
    return documentOf(elements);
}

std::u32string comment(const std::u32string& text) {
    return U"<!--" + text + U"-->\n";
}

std::u32string asciiCase(std::u32string text, bool upper) {
    for (auto& c : text) {
        if (upper && c >= U'a' && c <= U'z') {
            c = c - U'a' + U'A';
        } else if (!upper && c >= U'A' && c <= U'Z') {
            c = c - U'A' + U'a';
        }
    }
    return text;
}

// A comment of `fill` before the relays, sized so that relay 1's state text starts at the given
// character position (1-based).
std::u32string paddingPuttingRelay1StateAt(std::size_t position, char32_t fill = U'x') {
    const std::u32string relay1Head = U"<Relay1><Name>" + standard(1).name + U"</Name><State>";
    const std::size_t bare =
        documentOf(standardElements(), comment(U"")).find(relay1Head) + relay1Head.size() + 1;
    return comment(repeated(fill, position - bare));
}

// --- expected outcomes ---------------------------------------------------------------------------

RelayOutcome standardOutcome(int relay) {
    return ok(standard(relay).name, standard(relay).state);
}

Outcomes standardOutcomes(int first, int last) {
    Outcomes outcomes;
    for (int relay = first; relay <= last; ++relay) {
        outcomes.push_back(standardOutcome(relay));
    }
    return outcomes;
}

Outcomes times(const RelayOutcome& outcome, int count) {
    // Parentheses: braces would pick the initializer-list constructor.
    return Outcomes(static_cast<std::size_t>(count), outcome); // NOLINT(modernize-return-braced-init-list)
}

Outcomes operator+(Outcomes a, const Outcomes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Outcomes operator+(Outcomes a, const RelayOutcome& b) {
    a.push_back(b);
    return a;
}

} // namespace

Q_DECLARE_METATYPE(std::u32string)
Q_DECLARE_METATYPE(Outcomes)
Q_DECLARE_METATYPE(std::optional<std::int16_t>)

class StateScannerTest : public QObject {
    Q_OBJECT

private slots:
    void scansDocument_data();
    void scansDocument();
    void stateText_data();
    void stateText();
};

void StateScannerTest::scansDocument_data() {
    QTest::addColumn<std::u32string>("document");
    QTest::addColumn<Outcomes>("expected");

    QTest::newRow("empty document fails at relay 1's name") << std::u32string() << Outcomes{nameFails()};

    QTest::newRow("well-formed document") << standardDocument() << standardOutcomes(1, device::lastRelay);

    QTest::newRow("relay 3 carries its own name and state")
        << withElement(3, relayElement(3, U"Boiler room", U"0"))
        << standardOutcomes(1, 2) + ok(U"Boiler room", 0) + standardOutcomes(4, device::lastRelay);

    QTest::newRow("empty name") << withElement(4, relayElement(4, U"", U"1"))
                                << standardOutcomes(1, 3) + ok(U"", 1) +
                                       standardOutcomes(5, device::lastRelay);

    QTest::newRow("name ends at the first </, whatever tag follows")
        << withElement(2, relayElement(2, U"A<b>B</b>C", U"0"))
        << standardOutcomes(1, 1) + ok(U"A<b>B", 0) + standardOutcomes(3, device::lastRelay);

    QTest::newRow("name kept untouched: entities, blanks")
        << withElement(2, relayElement(2, U" a &amp; b ", U"0"))
        << standardOutcomes(1, 1) + ok(U" a &amp; b ", 0) + standardOutcomes(3, device::lastRelay);

    QTest::newRow("word as state fails after the name")
        << withElement(9, relayElement(9, U"Porch", U"on")) << standardOutcomes(1, 8) + stateFails(U"Porch");

    QTest::newRow("state above 32767 fails after the name")
        << withElement(7, relayElement(7, U"Heater", U"32768"))
        << standardOutcomes(1, 6) + stateFails(U"Heater");

    QTest::newRow("markers in lower case are not found")
        << asciiCase(standardDocument(), false)
        << Outcomes{
               stateFails(U"l version=\"1.0\" encoding=\"utf-8\"?>\n<currentstate>\n<relay1><name>pump")};

    QTest::newRow("markers in upper case are not found")
        << asciiCase(standardDocument(), true)
        << Outcomes{
               stateFails(U"L VERSION=\"1.0\" ENCODING=\"UTF-8\"?>\n<CURRENTSTATE>\n<RELAY1><NAME>PUMP")};

    // "Relay1" is a prefix of "Relay10"; in increasing order relay 1's own marker comes first, which
    // the well-formed case shows. Here relay 10 comes first and is taken for relay 1.
    QTest::newRow("Relay1 found inside Relay10 when relay 10 comes first")
        << std::u32string(U"<R><Relay10><Name>Ten</Name><State>1</State></Relay10>"
                          U"<Relay1><Name>One</Name><State>0</State></Relay1></R>")
        << times(ok(U"Ten", 1), 9) + ok(U"One", 0) + times(ok(U"Ten", 1), 6);

    QTest::newRow("missing Relay5: relay 5 takes relay 1's, cursor moves back")
        << withElement(5, U"<Output5><Name>Gate</Name><State>0</State></Output5>")
        << standardOutcomes(1, 4) + standardOutcome(1) + standardOutcomes(6, device::lastRelay);

    // After relay 5 falls back to relay 1, relay 6's search starts behind relay 2 again and meets the
    // "Relay6" inside relay 2's name; the next "Name>" is then the one of relay 2's "</Name>".
    {
        auto elements = standardElements();
        elements[1] = relayElement(2, U"Relay6 spare", U"0");
        elements[4] = U"<Output5><Name>Gate</Name><State>0</State></Output5>";
        QTest::newRow("missing Relay5: the cursor really moves back")
            << documentOf(elements)
            << standardOutcomes(1, 1) + ok(U"Relay6 spare", 0) + standardOutcomes(3, 4) + standardOutcome(1) +
                   ok(U"<State>0", 0) + standardOutcomes(7, device::lastRelay);
    }

    // Without any relay marker the "Name>" search starts at 6 (keys "Relay1".."Relay9") or 7
    // ("Relay10".."Relay16"); here "Name>" sits at 6, and the next one is inside "</Name>".
    QTest::newRow("no relay markers: name search starts at 6 or 7")
        << std::u32string(U"<abc<Name>X</Name><State>1</State>")
        << times(ok(U"X", 1), 9) + times(ok(U"<State>1", 1), 7);

    QTest::newRow("missing Name>: the name starts at position 5")
        << std::u32string(U"<Doc><Relay1><Label>Pump</Label><State>1</State></Relay1></Doc>")
        << times(ok(U"><Relay1><Label>Pump", 1), device::relayCount);

    // The same fixed positions count characters when one outside the BMP (two UTF-16 units) comes first.
    QTest::newRow("no relay markers after a character outside the BMP")
        << std::u32string(U"<😀bc<Name>X</Name><State>1</State>")
        << times(ok(U"X", 1), 9) + times(ok(U"<State>1", 1), 7);
    QTest::newRow("missing Name> after a character outside the BMP")
        << std::u32string(U"<D😀c><Relay1><Label>Pump</Label><State>1</State></Relay1></Doc>")
        << times(ok(U"><Relay1><Label>Pump", 1), device::relayCount);

    // The state search starts right after "Name>", so a "State>" inside the name is the one used.
    QTest::newRow("State> inside a name is taken as the state marker")
        << withElement(2, relayElement(2, U"State>5", U"0"))
        << standardOutcomes(1, 1) + ok(U"State>5", 5) + standardOutcomes(3, device::lastRelay);

    // Relay 3's own state marker is missed, so it reads relay 4's state; from there every relay finds
    // its closing tag "</RelayN>" and reads the next relay's parts. Relay 16 finds no "Name>" after
    // "</Relay16>", so its name starts at position 5, and its state search from there meets the
    // "State>" that ends "<CurrentState>", whose text is no number.
    {
        auto elements = standardElements();
        elements[2] = U"<Relay3><Name>Boiler</Name><state>1</state></Relay3>";
        Outcomes expected = standardOutcomes(1, 2) + ok(U"Boiler", standard(4).state);
        for (int relay = 4; relay <= 15; ++relay) {
            expected.push_back(standardOutcome(relay + 1));
        }
        expected.push_back(
            stateFails(U"l version=\"1.0\" encoding=\"utf-8\"?>\n<CurrentState>\n<Relay1><Name>Pump"));
        QTest::newRow("one state marker in lower case shifts the later relays")
            << documentOf(elements) << expected;
    }

    QTest::newRow("no </ after relay 2's state")
        << std::u32string(prologue + standardElement(1) + U"\n<Relay2><Name>Fan</Name><State>1")
        << Outcomes{standardOutcome(1), stateFails(U"Fan")};

    QTest::newRow("document ends right after Name>")
        << std::u32string(prologue + U"<Relay1><Name>") << Outcomes{nameFails()};

    QTest::newRow("document ends right after State>")
        << std::u32string(prologue + U"<Relay1><Name>Pump</Name><State>") << Outcomes{stateFails(U"Pump")};

    QTest::newRow("non-ASCII and NUL in names")
        << documentOf({relayElement(1, U"Küche", U"1"), relayElement(2, U"温度計", U"0"),
                       relayElement(3, U"🔥 Ofen", U"1"), relayElement(4, std::u32string(U"a\0b", 3), U"0")})
        // no Relay5 and later: each of them goes back to relay 1's name and state
        << Outcomes{ok(U"Küche", 1), ok(U"温度計", 0), ok(U"🔥 Ofen", 1), ok(std::u32string(U"a\0b", 3), 0)} +
               times(ok(U"Küche", 1), 12);

    // Positions count characters. 6000 "€" and 17000 "😀" are 86000 bytes in UTF-8 and 40000 UTF-16
    // units, but only 23000 characters.
    QTest::newRow("multi-byte padding: in range as characters")
        << documentOf(standardElements(), comment(repeated(U'€', 6000) + repeated(U'😀', 17000)))
        << standardOutcomes(1, device::lastRelay);

    QTest::newRow("padding of 32800 characters: every marker past 32767")
        << documentOf(standardElements(), comment(repeated(U'é', 32800))) << Outcomes{nameFails()};

    QTest::newRow("relay 1's state starts at 32767: relay 2's marker out of range")
        << documentOf(standardElements(), paddingPuttingRelay1StateAt(32767))
        << Outcomes{standardOutcome(1), nameFails()};

    QTest::newRow("relay 1's state would start at 32768")
        << documentOf(standardElements(), paddingPuttingRelay1StateAt(32768))
        << Outcomes{stateFails(U"Pump")};

    // Padding outside the BMP puts the same character positions at UTF-16 unit 65000 or so.
    QTest::newRow("relay 1's state starts at 32767 behind characters outside the BMP")
        << documentOf(standardElements(), paddingPuttingRelay1StateAt(32767, U'😀'))
        << Outcomes{standardOutcome(1), nameFails()};
    QTest::newRow("relay 1's state would start at 32768 behind characters outside the BMP")
        << documentOf(standardElements(), paddingPuttingRelay1StateAt(32768, U'😀'))
        << Outcomes{stateFails(U"Pump")};

    {
        auto elements = standardElements();
        elements[8] = comment(repeated(U'x', 33000)) + elements[8];
        QTest::newRow("relay 9's marker only past 32767")
            << documentOf(elements) << standardOutcomes(1, 8) + nameFails();
    }

    // The end of the name is a position within the rest of the document and must fit as well.
    QTest::newRow("name of 32766 characters is read, its state lies out of range")
        << withElement(1, relayElement(1, repeated(U'n', 32766), U"1"))
        << Outcomes{stateFails(repeated(U'n', 32766))};

    QTest::newRow("name of 32767 characters fails")
        << withElement(1, relayElement(1, repeated(U'n', 32767), U"1")) << Outcomes{nameFails()};
    QTest::newRow("name of 32766 characters outside the BMP is read")
        << withElement(1, relayElement(1, repeated(U'😀', 32766), U"1"))
        << Outcomes{stateFails(repeated(U'😀', 32766))};
    QTest::newRow("name of 32767 characters outside the BMP fails")
        << withElement(1, relayElement(1, repeated(U'😀', 32767), U"1")) << Outcomes{nameFails()};
}

void StateScannerTest::scansDocument() {
    QFETCH(std::u32string, document);
    QFETCH(Outcomes, expected);

    const Outcomes actual = scanAll(document);

    for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        QVERIFY2(actual[i] == expected[i], qPrintable(QStringLiteral("relay %1: got %2, expected %3")
                                                          .arg(i + 1)
                                                          .arg(describe(actual[i]), describe(expected[i]))));
    }
    QVERIFY2(actual.size() == expected.size(),
             qPrintable(QStringLiteral("scan went through %1 relays, expected %2")
                            .arg(actual.size())
                            .arg(expected.size())));
}

void StateScannerTest::stateText_data() {
    QTest::addColumn<std::u32string>("text");
    QTest::addColumn<std::optional<std::int16_t>>("expected");

    struct Row {
        const char* tag;
        std::u32string text;
        std::optional<std::int16_t> value;
    };
    const std::vector<Row> rows{
        {"digit", U"1", 1},
        {"blanks around", U" 1 ", 1},
        {"tabs around", U"\t1\t", 1},
        {"plus sign", U"+1", 1},
        {"minus sign", U"-7", -7},
        {"leading zeros", U"007", 7},
        {"largest", U"32767", 32767},
        {"smallest", U"-32768", -32768},
        {"just above", U"32768", std::nullopt},
        {"just below", U"-32769", std::nullopt},
        {"far too many digits", U"100000000000000000000", std::nullopt},
        {"empty", U"", std::nullopt},
        {"blanks only", U"  ", std::nullopt},
        {"sign only", U"+", std::nullopt},
        {"blank after sign", U"- 1", std::nullopt},
        {"word", U"on", std::nullopt},
        {"two numbers", U"1 2", std::nullopt},
        {"fraction", U"1.0", std::nullopt},
        {"hexadecimal", U"0x1", std::nullopt},
        {"newline around", U"\n1\n", std::nullopt},
        {"non-ASCII digit", U"١", std::nullopt},
        {"full-width digit", U"１", std::nullopt},
    };
    for (const auto& row : rows) {
        QTest::newRow(row.tag) << row.text << row.value;
    }
}

// Relay 1's state text replaced, everything else standard.
void StateScannerTest::stateText() {
    QFETCH(std::u32string, text);
    QFETCH(std::optional<std::int16_t>, expected);

    const Outcomes actual = scanAll(withElement(1, relayElement(1, U"Pump", text)));

    const Outcomes wanted = expected
                                ? Outcomes{ok(U"Pump", *expected)} + standardOutcomes(2, device::lastRelay)
                                : Outcomes{stateFails(U"Pump")};
    QVERIFY2(actual == wanted, qPrintable(QStringLiteral("relay 1: %1").arg(describe(actual.front()))));
}

QTEST_GUILESS_MAIN(StateScannerTest)
#include "tst_state_scanner.moc"
