/*
 * Reads a whole file into memory, parses it as one JSON object with the json reader, and prints
 * the object back on one line through a visitor that appends to a string. The file is read through
 * platform::File in 64 KiB chunks at growing offsets. If it cannot be opened or read, the message
 * comes from the last system error. Scanner and parser exceptions become one stderr line with the
 * location each exception carries. Only a successful parse writes anything to stdout.
 */
#include "JsonCommand.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "ExitCodes.h"
#include "json/Array.h"
#include "json/ConstVisitor.h"
#include "json/Reader.h"
#include "platform/Error.h"
#include "platform/File.h"

namespace zarntool {
namespace {

// Writes a document as JSON on one line, with a space after every ":" and ",".
class CompactPrinter : public json::ConstVisitor {
public:
    // The whole output gathers here; RunJson adds the final newline and writes it out in one call.
    std::string text;

    void Visit(const json::Object& object) override
    {
        text += '{';
        // Empty before the first member and ", " after it, so {"a":1,"b":2} prints as {"a": 1,
        // "b": 2}.
        const char* separator = "";
        for (const json::Object::Member& member : object) {
            text += separator;
            Quote(member.name);
            text += ": ";
            // Accept dispatches back to the Visit overload for the member's kind, so nested
            // objects and arrays recurse through this printer.
            member.element.Accept(*this);
            separator = ", ";
        }
        text += '}';
    }

    void Visit(const json::Array& array) override
    {
        text += '[';
        const char* separator = "";
        for (const json::UnknownElement& element : array) {
            text += separator;
            element.Accept(*this);
            separator = ", ";
        }
        text += ']';
    }

    void Visit(const json::Number& number) override
    {
        // The fewest digits, up to 17, that read back as the same double.
        char buffer[32];
        // For 0.1, precision 15 gives "0.1", which strtod reads back equal, so the loop stops
        // there. If no precision matches, the loop ends with the 17-digit form in the buffer.
        for (int precision = 15; precision <= 17; ++precision) {
            std::snprintf(buffer, sizeof buffer, "%.*g", precision, number.Value());
            if (std::strtod(buffer, nullptr) == number.Value())
                break;
        }
        text += buffer;
    }

    void Visit(const json::Boolean& boolean) override { text += boolean.Value() ? "true" : "false"; }
    void Visit(const json::String& string) override { Quote(string.Value()); }
    void Visit(const json::Null&) override { text += "null"; }

private:
    // Bytes above 127 go out as they came in: the reader does no character-set conversion.
    void Quote(const std::string& bytes)
    {
        text += '"';
        for (const char byte : bytes) {
            switch (byte) {
            case '"':
                text += "\\\"";
                break;
            case '\\':
                text += "\\\\";
                break;
            case '\b':
                text += "\\b";
                break;
            case '\f':
                text += "\\f";
                break;
            case '\n':
                text += "\\n";
                break;
            case '\r':
                text += "\\r";
                break;
            case '\t':
                text += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(byte) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(byte));
                    text += escaped;
                } else {
                    text += byte;
                }
            }
        }
        text += '"';
    }
};

std::optional<std::string> ReadBytes(const std::string& path)
{
    const platform::File file = platform::File::Open(path, platform::File::Mode::ReadExisting);
    if (!file.IsOpen())
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        // The offset is the number of bytes gathered so far, so each read continues where the last
        // one ended; a zero-length read ends the loop.
        const int64_t read = file.ReadAt(buffer, sizeof buffer, bytes.size());
        // A failed read drops whatever was already read.
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            return bytes;
        bytes.append(buffer, static_cast<size_t>(read));
    }
}

int ReportDataError(const char* message, const json::Reader::Location& location)
{
    std::fprintf(stderr, "json: %s (line %u, column %u, offset %u)\n", message, location.m_nLine,
                 location.m_nLineOffset, location.m_nDocOffset);
    return kExitFailure;
}

}  // namespace

int RunJson(const std::string& file)
{
    // The error text is fetched right after ReadBytes fails, before any other call can change the
    // last system error.
    const std::optional<std::string> bytes = ReadBytes(file);
    if (!bytes) {
        std::fprintf(stderr, "zarntool json: cannot read %s: %s\n", file.c_str(),
                     platform::ErrorText(platform::LastError()).c_str());
        return kExitFailure;
    }
    std::istringstream in(*bytes);
    json::Object document;
    try {
        json::Reader::Read(document, in);
    } catch (const json::Reader::ScanException& e) {
        // A scan error is placed at the character that failed, a parse error at the start of the
        // token that failed.
        return ReportDataError(e.what(), e.m_locError);
    } catch (const json::Reader::ParseException& e) {
        return ReportDataError(e.what(), e.m_locTokenBegin);
    }
    CompactPrinter printer;
    printer.Visit(document);
    printer.text += '\n';
    std::fwrite(printer.text.data(), 1, printer.text.size(), stdout);
    return kExitSuccess;
}

}  // namespace zarntool
