#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <vector>

namespace oravel::bench {

// `seconds` of a 440 Hz tone at 24 kHz mono, encoded by lame when the
// benchmark runs. Loud from its first frame: lame's info frame keeps the
// encoder delay, which the decoder drops, so no silence leads. Empty when
// lame is missing or fails.
[[nodiscard]] inline QByteArray toneMp3(int seconds)
{
    constexpr int rate = 24000;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds) * rate);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(16000 * std::sin(2 * 3.14159265358979 * 440 * static_cast<double>(i) / rate));
    QProcess lame;
    lame.start(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-r"), QStringLiteral("-s"),
                                        QStringLiteral("24"), QStringLiteral("--bitwidth"), QStringLiteral("16"),
                                        QStringLiteral("--signed"), QStringLiteral("--little-endian"),
                                        QStringLiteral("-m"), QStringLiteral("m"), QStringLiteral("-b"),
                                        QStringLiteral("48"), QStringLiteral("-"), QStringLiteral("-")});
    if (!lame.waitForStarted())
        return {};
    lame.write(reinterpret_cast<const char *>(samples.data()),
               static_cast<qint64>(samples.size() * sizeof(std::int16_t)));
    lame.closeWriteChannel();
    if (!lame.waitForFinished(120'000) || lame.exitStatus() != QProcess::NormalExit || lame.exitCode() != 0)
        return {};
    return lame.readAllStandardOutput();
}

} // namespace oravel::bench
