/*
 * Builds and checks the raw bytes of a report: Request() lays out the header, the caller fills the
 * payload, and Seal() comes last because its sum covers both.
 */
#include "device/CommandReport.h"

namespace tarvelon::device {

std::uint16_t ReportChecksum(std::span<const std::uint8_t, kReportSize> report)
{
    // Bytes 3 to 63 are 61 bytes, so the sum is at most 61 x 255 = 15555 and fits 16 bits without
    // wrapping.
    unsigned sum = 0;
    for (std::size_t i = kPosCommand; i < kReportSize; ++i)
        sum += report[i];
    return static_cast<std::uint16_t>(sum & 0xFFFFu);
}

CommandReport CommandReport::Request(CommandCode command, std::uint8_t length, std::uint16_t address)
{
    CommandReport report;
    report.bytes[kPosReportId] = kReportId;
    report.bytes[kPosCommand] = static_cast<std::uint8_t>(command);
    report.bytes[kPosLength] = length;
    report.bytes[kPosAddress] = static_cast<std::uint8_t>(address & 0xFFu);
    report.bytes[kPosAddress + 1] = static_cast<std::uint8_t>(address >> 8);
    return report;
}

std::uint16_t CommandReport::Address() const
{
    return static_cast<std::uint16_t>(bytes[kPosAddress] | (bytes[kPosAddress + 1] << 8));
}

std::uint16_t CommandReport::Checksum() const
{
    return static_cast<std::uint16_t>(bytes[kPosChecksum] | (bytes[kPosChecksum + 1] << 8));
}

void CommandReport::Seal()
{
    // The sum starts behind the checksum field, so storing it does not change it and sealing twice
    // gives the same bytes.
    const std::uint16_t sum = ReportChecksum(bytes);
    bytes[kPosChecksum] = static_cast<std::uint8_t>(sum & 0xFFu);
    bytes[kPosChecksum + 1] = static_cast<std::uint8_t>(sum >> 8);
}

} // namespace tarvelon::device
