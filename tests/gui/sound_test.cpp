// Sounds on a machine without a sound device: the sound library's complaints never reach
// standard error, after a failed output the library is left alone for a minute, and only
// the sounds that stand for the default sound, or a sound file, fall back to a beep.
#include "gui/desktop/Sound.h"

#include <atomic>
#include <cstdio>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/platform/Clock.h"

using namespace quorvel;

namespace {

class StepClock final : public Clock {
public:
    std::int64_t tickMs() const override { return tick.load(); }
    std::time_t now() const override { return 0; }
    std::atomic<std::int64_t> tick{1'000'000};
};

// A short, valid WAV file: 8 kHz, 8 bits, mono, 0.1 s of silence.
QByteArray silentWav() {
    const auto le = [](quint32 value, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out.append(char((value >> (8 * i)) & 0xff));
        return out;
    };
    const QByteArray samples(800, char(0x80));
    return "RIFF" + le(36 + samples.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) +
           le(8000, 4) + le(1, 2) + le(8, 2) + "data" + le(samples.size(), 4) + samples;
}

// Everything written to standard error while body runs.
template <typename Body>
QByteArray standardErrorOf(Body body) {
    QTemporaryFile capture;
    if (!capture.open())
        return "cannot capture";
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(capture.handle(), STDERR_FILENO);
    body();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    capture.seek(0);
    return capture.readAll();
}

}  // namespace

class SoundTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup() { Sound::setClock(nullptr); }
    void floodOfArrivalsLeavesStandardErrorClean();
    void failedOutputIsLeftAloneForAMinute();
    void unplayableSound_data();
    void unplayableSound();

private:
    QTemporaryDir m_dir;
    QString m_wav;
};

void SoundTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    // No sound device, whatever this machine has: ALSA gets an empty configuration and no
    // sound server can be reached.
    QFile empty(m_dir.filePath(QStringLiteral("alsa.conf")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    qputenv("ALSA_CONFIG_PATH", empty.fileName().toLocal8Bit());
    qputenv("PULSE_SERVER", m_dir.filePath(QStringLiteral("no-server")).toLocal8Bit());
    // No sound theme either.
    qputenv("XDG_DATA_DIRS", m_dir.filePath(QStringLiteral("no-themes")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("no-themes")).toLocal8Bit());
    m_wav = m_dir.filePath(QStringLiteral("receive.wav"));
    QFile wav(m_wav);
    QVERIFY(wav.open(QIODevice::WriteOnly));
    wav.write(silentWav());
}

void SoundTest::floodOfArrivalsLeavesStandardErrorClean() {
    StepClock clock;
    Sound::setClock(&clock);
    const QByteArray written = standardErrorOf([&] {
        for (int i = 0; i < 1000; ++i) {
            Sound::playFile(m_wav);
            // Now and then a minute passes, so the output is tried again.
            if (i % 100 == 99)
                clock.tick += 60'000;
        }
        Sound::playEvent(QStringLiteral(".Default"));
    });
    for (const QByteArray& line : written.split('\n'))
        QVERIFY2(!line.contains("ALSA") && !line.contains("snd_") && !line.contains("canberra") &&
                     !line.toLower().contains("pulse"),
                 written.constData());
}

void SoundTest::failedOutputIsLeftAloneForAMinute() {
    StepClock clock;
    Sound::setClock(&clock);
    const int before = Sound::libraryRequests();
    Sound::playFile(m_wav);
    QCOMPARE(Sound::libraryRequests(), before + 1);
    for (int i = 0; i < 100; ++i)
        Sound::playFile(m_wav);
    Sound::playEvent(QStringLiteral("MailBeep"));
    QCOMPARE(Sound::libraryRequests(), before + 1);
    clock.tick += 60'000 - 1;
    Sound::playFile(m_wav);
    QCOMPARE(Sound::libraryRequests(), before + 1);
    clock.tick += 1;
    Sound::playFile(m_wav);
    QCOMPARE(Sound::libraryRequests(), before + 2);
}

void SoundTest::unplayableSound_data() {
    QTest::addColumn<QString>("kind");  // "event", "alert" (an event with the default sound as stand-in), "file"
    QTest::addColumn<QString>("sound");
    QTest::addColumn<int>("beeps");
    QTest::newRow("sender filed") << "event"
                                  << "CCSelect" << 0;
    QTest::newRow("new mail") << "event"
                              << "MailBeep" << 0;
    QTest::newRow("mail error") << "event"
                                << "SystemExclamation" << 0;
    QTest::newRow("addresses dialog") << "event"
                                      << "SystemAsterisk" << 0;
    QTest::newRow("unknown name") << "event"
                                  << "NoSuchSound" << 0;
    QTest::newRow("default sound") << "event"
                                   << ".Default" << 1;
    QTest::newRow("empty destination") << "event"
                                       << "SystemQuestion" << 1;
    QTest::newRow("link failed") << "alert"
                                 << "SystemExclamation" << 1;
    QTest::newRow("missing file") << "file"
                                  << "missing.wav" << 1;
    QTest::newRow("not a sound") << "file"
                                 << "alsa.conf" << 1;
    QTest::newRow("folder") << "file"
                            << "." << 1;
}

void SoundTest::unplayableSound() {
    QFETCH(QString, kind);
    QFETCH(QString, sound);
    QFETCH(int, beeps);
    const int before = Sound::beeps();
    if (kind == QLatin1String("file"))
        Sound::playFile(m_dir.filePath(sound));
    else if (kind == QLatin1String("alert"))
        Sound::playEvent(sound, Sound::Fallback::DefaultSound);
    else
        Sound::playEvent(sound);
    QCOMPARE(Sound::beeps() - before, beeps);
}

QTEST_MAIN(SoundTest)
#include "sound_test.moc"
