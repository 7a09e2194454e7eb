#ifndef KOLECLIPBOARDIOBJECT_H
#define KOLECLIPBOARDIOBJECT_H

#include <QList>

#include <atomic>

#include "clipboard/kclipboardtypes.h"
#include "platform/ole/ole.h"

struct KOLEClipboardFileChannel;
class KOLEClipboardIStream;

// The delayed-rendering data object of a pasted remote file list: a file
// group descriptor for the whole list, flags, and one stream that delivers
// one file at a time.
class KOLEClipboardIObject final : public ole::IDataObject
{
public:
    KOLEClipboardIObject();

    ole::HRESULT QueryInterface(const ole::IID &riid, void **object) override;
    ole::ULONG AddRef() override;
    ole::ULONG Release() override;
    ole::HRESULT GetData(ole::FORMATETC *formatIn, ole::STGMEDIUM *medium) override;
    ole::HRESULT GetDataHere(ole::FORMATETC *format, ole::STGMEDIUM *medium) override;
    ole::HRESULT QueryGetData(ole::FORMATETC *format) override;
    ole::HRESULT GetCanonicalFormatEtc(ole::FORMATETC *formatIn, ole::FORMATETC *formatOut) override;
    ole::HRESULT SetData(ole::FORMATETC *format, ole::STGMEDIUM *medium, ole::BOOL release) override;
    ole::HRESULT EnumFormatEtc(ole::DWORD direction, ole::IEnumFORMATETC **enumerator) override;
    ole::HRESULT DAdvise(ole::FORMATETC *format, ole::DWORD advf, ole::IAdviseSink *sink, ole::DWORD *connection) override;
    ole::HRESULT DUnadvise(ole::DWORD connection) override;
    ole::HRESULT EnumDAdvise(ole::IEnumSTATDATA **enumerator) override;

    // The stream its "FileContents" entry carries (no reference of its own).
    KOLEClipboardIStream *stream = nullptr;
    ole::ULONG refCount() const { return refCount_; }

private:
    ~KOLEClipboardIObject() override;

    struct Entry
    {
        ole::FORMATETC format;
        ole::STGMEDIUM medium;
    };
    int findFormatEtc(const ole::FORMATETC *format) const;
    ole::HRESULT copyMedium(ole::STGMEDIUM *to, const ole::STGMEDIUM &from, const ole::FORMATETC &format);

    std::atomic<ole::ULONG> refCount_{1};
    QList<Entry *> entries_;
};

// The contents of one file of the list at a time, asked for from the owner
// on the first read through the attached file channel.
class KOLEClipboardIStream final : public ole::IStream
{
public:
    explicit KOLEClipboardIStream(const KClipboardFiles &files);

    ole::HRESULT QueryInterface(const ole::IID &riid, void **object) override;
    ole::ULONG AddRef() override;
    ole::ULONG Release() override;
    ole::HRESULT Read(void *buffer, ole::ULONG cb, ole::ULONG *read) override;
    ole::HRESULT Write(const void *buffer, ole::ULONG cb, ole::ULONG *written) override;
    ole::HRESULT Seek(ole::LARGE_INTEGER move, ole::DWORD origin, ole::ULARGE_INTEGER *newPosition) override;
    ole::HRESULT SetSize(ole::ULARGE_INTEGER newSize) override;
    ole::HRESULT CopyTo(ole::IStream *target, ole::ULARGE_INTEGER cb, ole::ULARGE_INTEGER *read, ole::ULARGE_INTEGER *written) override;
    ole::HRESULT Commit(ole::DWORD flags) override;
    ole::HRESULT Revert() override;
    ole::HRESULT LockRegion(ole::ULARGE_INTEGER offset, ole::ULARGE_INTEGER cb, ole::DWORD lockType) override;
    ole::HRESULT UnlockRegion(ole::ULARGE_INTEGER offset, ole::ULARGE_INTEGER cb, ole::DWORD lockType) override;
    ole::HRESULT Stat(ole::STATSTG *stat, ole::DWORD flags) override;
    ole::HRESULT Clone(ole::IStream **copy) override;

    ole::ULONG refCount() const { return refCount_; }

    bool requested = false;
    int currentIndex = 0;
    quint64 position = 0;
    quint64 size = 0;
    const KClipboardFiles files;
    KOLEClipboardFileChannel *channel = nullptr;

    // Rounds of kWaitRoundMs a read waits for the first bytes (about 25 s).
    static constexpr int kWaitRounds = 251;
    static constexpr int kWaitRoundMs = 100;

private:
    ~KOLEClipboardIStream() override;
    bool currentIndexValid() const { return currentIndex >= 0 && currentIndex < files.list.size(); }

    std::atomic<ole::ULONG> refCount_{1};
};

namespace KOLEClipboardFormats {
// The registered numbers of the five formats of a pasted file list.
ole::CLIPFORMAT fileGroupDescriptorW();
ole::CLIPFORMAT asyncFlag();
ole::CLIPFORMAT uiDisplayed();
ole::CLIPFORMAT preferredDropEffect();
ole::CLIPFORMAT fileContents();

// The file group descriptor of a list in a new global block: one record per
// entry, folders included, in list order. Null when a name does not fit the
// record's name field (260 wide characters with the terminator).
ole::HGLOBAL buildFileGroupDescriptor(const KClipboardFiles &files);
// A zero-initialised global block holding the 32-bit value.
ole::HGLOBAL buildDword(ole::DWORD value);
// The data object and stream for a list, with the five entries stored in
// order. The stream's channel is not set.
KOLEClipboardIObject *buildDataObject(const KClipboardFiles &files, KOLEClipboardIStream **stream);
}

#endif // KOLECLIPBOARDIOBJECT_H
