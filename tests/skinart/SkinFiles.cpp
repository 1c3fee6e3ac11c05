/*
 * Turns the skin folder's files into values that can be checked: INI text into nested maps, a
 * value into a rectangle, a file name into an image. A path built on SkinDir goes to ReadIni,
 * Value then looks up an entry, and ParseRect takes its text. A failed open, lookup or parse gives
 * an empty optional, a failed load a null image.
 */
#include "SkinFiles.h"

#include <charconv>
#include <vector>

#include <QDir>
#include <QFile>

namespace tarvelon::skinart {
namespace {

std::string Trim(const std::string& s)
{
    const size_t begin = s.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) {
        return {};
    }
    const size_t end = s.find_last_not_of(" \t\r\n");
    return s.substr(begin, end - begin + 1);
}

} // namespace

QString SkinDir()
{
    return QStringLiteral(TARVELON_SOURCE_DIR "/resources/Skins");
}

std::optional<IniFile> ReadIni(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    IniFile ini;
    std::string section;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        // Trimming also drops the carriage return that splitting at newlines leaves in CRLF files
        // and that would hide a closing bracket.
        const std::string line = Trim(raw.toStdString());
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            // Indexing creates the section even when no keys follow; a repeated header adds to the
            // same map.
            ini[section];
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        ini[section][Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
    }
    return ini;
}

std::optional<std::string> Value(const IniFile& ini, const std::string& section, const std::string& key)
{
    const auto s = ini.find(section);
    if (s == ini.end()) {
        return std::nullopt;
    }
    const auto k = s->second.find(key);
    if (k == s->second.end()) {
        return std::nullopt;
    }
    return k->second;
}

std::optional<Rect> ParseRect(const std::string& value)
{
    std::vector<int> numbers;
    const char* p = value.data();
    const char* end = value.data() + value.size();
    while (p < end) {
        int n = 0;
        // from_chars skips no whitespace, so "1, 2,3,4" is rejected at the space; a number too
        // large for int is rejected too.
        const auto [next, ec] = std::from_chars(p, end, n);
        if (ec != std::errc()) {
            return std::nullopt;
        }
        numbers.push_back(n);
        p = next;
        if (p < end) {
            if (*p != ',') {
                return std::nullopt;
            }
            ++p;
        }
    }
    if (numbers.size() != 4) {
        return std::nullopt;
    }
    return Rect{numbers[0], numbers[1], numbers[2], numbers[3]};
}

QImage LoadPicture(const QString& name)
{
    return QImage(QDir(SkinDir()).filePath(name));
}

} // namespace tarvelon::skinart
