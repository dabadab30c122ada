// giflib opened with the first GIF skin image decoded, not with the module. When the library is
// missing an open answers as giflib does for a failed one, and no other call has a file to work on.
#include "platform/lazy/LazyCall.h"

#include <gif_lib.h>

namespace {
// The functions the stand-ins below forward to, all looked up when the library opens.
struct GifTable
{
    static constexpr char kSoname[] = "libgif.so.7";
    static constexpr const char* kNames[] = {
        "DGifOpen", "DGifSlurp", "DGifSavedExtensionToGCB", "DGifCloseFile"};
};
} // namespace

extern "C" {

GifFileType* DGifOpen(void* user, InputFunc read, int* error)
{
    ZEPH_LAZY_REAL(GifTable, DGifOpen);
    if (real != nullptr)
        return real(user, read, error);
    if (error != nullptr)
        *error = D_GIF_ERR_OPEN_FAILED;
    return nullptr;
}

int DGifSlurp(GifFileType* file)
{
    ZEPH_LAZY_REAL(GifTable, DGifSlurp);
    return real != nullptr ? real(file) : GIF_ERROR;
}

int DGifSavedExtensionToGCB(GifFileType* file, int image, GraphicsControlBlock* control)
{
    ZEPH_LAZY_REAL(GifTable, DGifSavedExtensionToGCB);
    return real != nullptr ? real(file, image, control) : GIF_ERROR;
}

int DGifCloseFile(GifFileType* file, int* error)
{
    ZEPH_LAZY_REAL(GifTable, DGifCloseFile);
    if (real != nullptr)
        return real(file, error);
    if (error != nullptr)
        *error = D_GIF_ERR_CLOSE_FAILED;
    return GIF_ERROR;
}

} // extern "C"
