#pragma once
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <map>

#include "tests/builders/temp_folder.h"

// A whole file; nothing when it cannot be read.
inline QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A private temporary folder for one test, with $PARCELON_HOME, $PARCELON_CONFIG, $HOME and the
// XDG folders pointed into it; everything is put back afterwards.
class TempEnv {
 public:
  TempEnv() {
    Set("PARCELON_HOME", Path("home/windows"));
    Set("PARCELON_CONFIG", Path("config"));
    Set("HOME", Path("home"));
    Set("XDG_DATA_HOME", Path("home/.local/share"));
    Set("XDG_CONFIG_HOME", Path("home/.config"));
    Set("XDG_CACHE_HOME", Path("home/.cache"));
  }
  ~TempEnv() {
    for (const auto& [name, old] : saved_) {
      if (old.has_value) qputenv(name.c_str(), old.value);
      else qunsetenv(name.c_str());
    }
  }
  QString Root() const { return QString::fromStdString(dir_.path().string()); }
  QString Path(const QString& rel) const { return Root() + "/" + rel; }
  void Set(const char* name, const QString& value) {
    if (!saved_.count(name)) saved_[name] = {qEnvironmentVariableIsSet(name), qgetenv(name)};
    qputenv(name, value.toUtf8());
  }
  void Unset(const char* name) {
    if (!saved_.count(name)) saved_[name] = {qEnvironmentVariableIsSet(name), qgetenv(name)};
    qunsetenv(name);
  }

 private:
  struct Old {
    bool has_value;
    QByteArray value;
  };
  test_support::TempFolder dir_{"parcelon_platform"};
  std::map<std::string, Old> saved_;
};

// A file with these bytes, its folders made as needed.
inline void WriteTestFile(const QString& path, const QByteArray& data = "x") {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(data);
}

// A file's bytes, or "<missing>".
inline QByteArray ReadTestFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// What a started program writes to a file, once it reads as expected (polled for up to ms; the
// last reading when it never does).
inline QByteArray ReadTestFileWhen(const QString& path, const QByteArray& expected, int ms = 10000) {
  QElapsedTimer clock;
  clock.start();
  QByteArray now = ReadTestFile(path);
  while (now != expected && clock.elapsed() < ms) {
    QThread::msleep(20);
    now = ReadTestFile(path);
  }
  return now;
}
