#pragma once
// The extensions whose files the download-folder watchers of both programs report. ".bh.gz" is
// one entry, as the list has always been stored: a file's extension is what follows its last ".",
// so neither ".bh" nor ".gz" files are reported.
#include <QStringList>

inline QStringList DownloadExtensions()
{
    return {".zip", ".arc", ".arj", ".lzh", ".zoo", ".exe", ".lha", ".ha", ".pak", ".rar", ".bh.gz"};
}
