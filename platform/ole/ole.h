#pragma once

// A small COM-like object model with the names and layouts of the Windows
// OLE clipboard: reference-counted interfaces (IUnknown, IDataObject,
// IStream, IEnumFORMATETC), FORMATETC/STGMEDIUM, movable global memory
// blocks, registered clipboard formats and the shell's file group
// descriptor. The clipboard-sharing library builds its delayed-rendering data
// object on it exactly as it would for the Windows clipboard; on Linux the
// paste target (pastetarget.h) reads it.
//
// Methods of every interface are declared in the interfaces' own order, so a
// vtable laid out by this header matches the Windows one slot for slot.

#include <QString>
#include <QtGlobal>

#include <cstddef>

namespace ole {

using HRESULT = qint32;
using ULONG = quint32;
using DWORD = quint32;
using LONG = qint32;
using UINT = quint32;
using BOOL = qint32;
using CLIPFORMAT = quint16;
using WCHAR = char16_t;

constexpr HRESULT hresult(quint32 value) { return static_cast<HRESULT>(value); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = hresult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = hresult(0x80004002u);
constexpr HRESULT E_POINTER = hresult(0x80004003u);
constexpr HRESULT E_FAIL = hresult(0x80004005u);
constexpr HRESULT E_UNEXPECTED = hresult(0x8000FFFFu);
constexpr HRESULT E_INVALIDARG = hresult(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = hresult(0x8007000Eu);
constexpr HRESULT DV_E_FORMATETC = hresult(0x80040064u);
constexpr HRESULT DV_E_LINDEX = hresult(0x80040068u);
constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = hresult(0x80040003u);
constexpr HRESULT CLIPBRD_E_CANT_OPEN = hresult(0x800401D0u);
constexpr HRESULT STG_E_INVALIDFUNCTION = hresult(0x80030001u);
constexpr HRESULT STG_E_READFAULT = hresult(0x8003001Eu);

inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

struct GUID
{
    quint32 Data1;
    quint16 Data2;
    quint16 Data3;
    quint8 Data4[8];
};
using IID = GUID;
bool operator==(const GUID &a, const GUID &b);
inline bool operator!=(const GUID &a, const GUID &b) { return !(a == b); }

extern const IID IID_IUnknown;
extern const IID IID_IDataObject;
extern const IID IID_IStream;
extern const IID IID_ISequentialStream;
extern const IID IID_IEnumFORMATETC;

// 100-ns ticks since 1601-01-01 UTC in two words.
struct FILETIME
{
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

union LARGE_INTEGER {
    qint64 QuadPart;
};
union ULARGE_INTEGER {
    quint64 QuadPart;
};

// Movable global memory: a handle to a block whose size is fixed at
// allocation. GlobalLock gives its bytes, GlobalSize their count.
struct GlobalBlock;
using HGLOBAL = GlobalBlock *;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
void *GlobalLock(HGLOBAL block);
bool GlobalUnlock(HGLOBAL block);
size_t GlobalSize(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);   // null on success

void *CoTaskMemAlloc(size_t bytes);
void CoTaskMemFree(void *memory);

// Clipboard formats registered by name: the same name always gives the same
// number, from 0xC000 on.
CLIPFORMAT RegisterClipboardFormatW(const WCHAR *name);
QString clipboardFormatName(CLIPFORMAT format);

enum TYMED : DWORD {
    TYMED_NULL = 0,
    TYMED_HGLOBAL = 1,
    TYMED_FILE = 2,
    TYMED_ISTREAM = 4,
    TYMED_ISTORAGE = 8,
    TYMED_GDI = 16,
    TYMED_MFPICT = 32,
    TYMED_ENHMF = 64,
};
constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD DATADIR_GET = 1;
constexpr DWORD DATADIR_SET = 2;
constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;
constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;
constexpr DWORD STGTY_STREAM = 2;

struct DVTARGETDEVICE;
struct IStream;
struct IStorage;
struct IAdviseSink;
struct IEnumSTATDATA;

struct FORMATETC
{
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE *ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};

struct IUnknown;
struct STGMEDIUM
{
    DWORD tymed;
    union {
        HGLOBAL hGlobal;
        IStream *pstm;
        IStorage *pstg;
        void *handle;
    };
    IUnknown *pUnkForRelease;
};

struct STATSTG
{
    WCHAR *pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    GUID clsid;
    DWORD grfStateBits;
    DWORD reserved;
};

// Objects are created with new and free themselves when Release() takes
// their count to zero; nobody deletes them directly.
struct IUnknown
{
    virtual HRESULT QueryInterface(const IID &riid, void **object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

struct IStorage : IUnknown
{
};

struct IEnumFORMATETC : IUnknown
{
    virtual HRESULT Next(ULONG count, FORMATETC *formats, ULONG *fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFORMATETC **copy) = 0;
};

struct IDataObject : IUnknown
{
    virtual HRESULT GetData(FORMATETC *formatIn, STGMEDIUM *medium) = 0;
    virtual HRESULT GetDataHere(FORMATETC *format, STGMEDIUM *medium) = 0;
    virtual HRESULT QueryGetData(FORMATETC *format) = 0;
    virtual HRESULT GetCanonicalFormatEtc(FORMATETC *formatIn, FORMATETC *formatOut) = 0;
    virtual HRESULT SetData(FORMATETC *format, STGMEDIUM *medium, BOOL release) = 0;
    virtual HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC **enumerator) = 0;
    virtual HRESULT DAdvise(FORMATETC *format, DWORD advf, IAdviseSink *sink, DWORD *connection) = 0;
    virtual HRESULT DUnadvise(DWORD connection) = 0;
    virtual HRESULT EnumDAdvise(IEnumSTATDATA **enumerator) = 0;
};

struct ISequentialStream : IUnknown
{
    virtual HRESULT Read(void *buffer, ULONG cb, ULONG *read) = 0;
    virtual HRESULT Write(const void *buffer, ULONG cb, ULONG *written) = 0;
};

struct IStream : ISequentialStream
{
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER *newPosition) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER newSize) = 0;
    virtual HRESULT CopyTo(IStream *target, ULARGE_INTEGER cb, ULARGE_INTEGER *read, ULARGE_INTEGER *written) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD lockType) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD lockType) = 0;
    virtual HRESULT Stat(STATSTG *stat, DWORD flags) = 0;
    virtual HRESULT Clone(IStream **copy) = 0;
};

// Frees what a medium holds (or releases pUnkForRelease instead, when set)
// and makes it TYMED_NULL.
void ReleaseStgMedium(STGMEDIUM *medium);
// A copy of a handle-type medium's data (global memory here); null when the
// handle is null or cannot be copied.
HGLOBAL OleDuplicateData(HGLOBAL source, CLIPFORMAT format, UINT flags);
// A standard enumerator over copies of the formats.
HRESULT SHCreateStdEnumFmtEtc(UINT count, const FORMATETC *formats, IEnumFORMATETC **enumerator);

// Initialising the object model on a thread: S_OK the first time on that
// thread, S_FALSE when it already was.
HRESULT OleInitialize(void *reserved);

// The shell's description of a list of files, as it travels in the
// "FileGroupDescriptorW" format: a count, then one record per item.
constexpr DWORD FD_CLSID = 0x00000001;
constexpr DWORD FD_SIZEPOINT = 0x00000002;
constexpr DWORD FD_ATTRIBUTES = 0x00000004;
constexpr DWORD FD_CREATETIME = 0x00000008;
constexpr DWORD FD_ACCESSTIME = 0x00000010;
constexpr DWORD FD_WRITESTIME = 0x00000020;
constexpr DWORD FD_FILESIZE = 0x00000040;
constexpr DWORD FD_PROGRESSUI = 0x00004000;
constexpr DWORD FD_LINKUI = 0x00008000;
constexpr DWORD FD_UNICODE = 0x80000000;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr int MAX_PATH = 260;

struct SIZEL
{
    LONG cx;
    LONG cy;
};
struct POINTL
{
    LONG x;
    LONG y;
};

struct FILEDESCRIPTORW
{
    DWORD dwFlags;
    GUID clsid;
    SIZEL sizel;
    POINTL pointl;
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    WCHAR cFileName[MAX_PATH];
};
static_assert(sizeof(FILEDESCRIPTORW) == 592, "FILEDESCRIPTORW as the shell lays it out");

struct FILEGROUPDESCRIPTORW
{
    UINT cItems;
    FILEDESCRIPTORW fgd[1];
};
static_assert(offsetof(FILEGROUPDESCRIPTORW, fgd) == 4, "the records follow the count");

// Names of the shell formats a delayed file list uses.
inline const char16_t CFSTR_FILEDESCRIPTORW[] = u"FileGroupDescriptorW";
inline const char16_t CFSTR_FILECONTENTS[] = u"FileContents";
inline const char16_t CFSTR_PREFERREDDROPEFFECT[] = u"Preferred DropEffect";
inline const char16_t CFSTR_ASYNCFLAG[] = u"AsyncFlag";
inline const char16_t CFSTR_UIDISPLAYED[] = u"UIDisplayed";

} // namespace ole
