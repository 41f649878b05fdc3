// tallowmere-decode: the decoder helper that the window (and the scan) start to decode photos
// apart from themselves. Its work lives in picture/decoders.

#include "picture/decoders/DecodeHelperProgram.h"

int main() { return tallowmere::RunDecodeHelper(); }
