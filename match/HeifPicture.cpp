// HEIC, HEIF and AVIF (ISO base media files with images as items): the picture is every item that
// is not metadata (the Exif item and XMP, a "mime" item of application/rdf+xml), with what says how
// it shows. The file's ranges are the ftyp box, the item properties (ipco: size, rotation, mirror,
// crop, colour, decoder configuration), unknown boxes, and each kept item's coded data, by item;
// the prefix holds the primary item, each kept item's type, its properties and its references.
// The item tables themselves (iinf, iloc, iref) change whenever an item is added or data moves, so
// only what they say about the kept items counts.

#include <algorithm>
#include <map>
#include <vector>

#include "match/PictureParsers.h"

namespace tallowmere {

namespace {

// The largest meta box read into memory; a larger one leaves the file to the byte comparison.
constexpr uint64_t kMaxMetaBox = 16 * 1024 * 1024;

// Reads big-endian fields from a box held in memory; any read past its end fails the cursor.
class Cursor {
public:
    Cursor(const std::string& bytes, std::size_t begin, std::size_t end) : bytes_(bytes), at_(begin), end_(end) {}

    bool IsOk() const { return isOk_; }
    bool AtEnd() const { return !isOk_ || at_ >= end_; }
    std::size_t At() const { return at_; }
    std::size_t End() const { return end_; }
    void Fail() { isOk_ = false; }

    uint64_t Number(int bytes)
    {
        if (!Has(bytes)) return 0;
        uint64_t value = 0;
        for (int k = 0; k < bytes; ++k) value = value << 8 | static_cast<unsigned char>(bytes_[at_++]);
        return value;
    }
    std::string Text(std::size_t length)
    {
        if (!Has(length)) return {};
        at_ += length;
        return bytes_.substr(at_ - length, length);
    }
    // A zero-terminated text; a missing terminator fails.
    std::string Terminated()
    {
        if (!isOk_) return {};
        const std::size_t zero = bytes_.find('\0', at_);
        if (zero == std::string::npos || zero >= end_) {
            isOk_ = false;
            return {};
        }
        std::string text = bytes_.substr(at_, zero - at_);
        at_ = zero + 1;
        return text;
    }
    void Skip(std::size_t length) { Has(length) ? void(at_ += length) : void(); }

private:
    bool Has(std::size_t length)
    {
        isOk_ = isOk_ && length <= end_ - at_;
        return isOk_;
    }

    const std::string& bytes_;
    std::size_t at_;
    std::size_t end_;
    bool isOk_ = true;
};

// A box inside a parent held in memory: its type and where its contents lie.
struct InnerBox {
    std::string type;
    std::size_t start = 0;     // of the header
    std::size_t contents = 0;  // after the header
    std::size_t end = 0;
};

// The next box in the cursor's range, moving past it; nothing at the end or on damage.
std::optional<InnerBox> NextBox(Cursor& in)
{
    if (in.AtEnd()) return std::nullopt;
    InnerBox box;
    box.start = in.At();
    uint64_t size = in.Number(4);
    box.type = in.Text(4);
    if (size == 1) size = in.Number(8);
    if (size == 0) size = in.End() - box.start;
    box.contents = in.At();
    if (!in.IsOk() || size < box.contents - box.start || size > in.End() - box.start) {
        in.Fail();
        return std::nullopt;
    }
    box.end = box.start + size;
    in.Skip(box.end - in.At());
    return box;
}

struct Item {
    std::string type;
    std::string contentType;
    bool isMetadata = false;
    std::vector<PictureExtent> extents;  // file offsets
    std::string properties;               // the ipma associations, as written
    std::string references;               // the iref entries from this item
};

struct Meta {
    uint64_t primary = 0;
    bool hasPrimary = false;
    std::map<uint64_t, Item> items;
    uint64_t idatOffset = 0;  // of the contents, in the file
    uint64_t idatLength = 0;
    bool hasIdat = false;
    std::vector<PictureExtent> shownBoxes;  // ipco and unknown boxes, file offsets
    // iloc entries resolved once idat is known: item, construction method, base, offsets and lengths.
    struct Location {
        uint64_t item;
        uint64_t method;
        std::vector<PictureExtent> extents;
    };
    std::vector<Location> locations;
};

std::string Big32(uint64_t value)
{
    std::string out(4, '\0');
    for (int k = 0; k < 4; ++k) out[k] = static_cast<char>((value >> (24 - 8 * k)) & 0xFF);
    return out;
}

// Version and flags of a full box.
uint64_t FullBoxVersion(Cursor& in)
{
    const uint64_t version = in.Number(1);
    in.Skip(3);
    return version;
}

bool ReadItemInfo(const std::string& bytes, const InnerBox& iinf, Meta& meta)
{
    Cursor in(bytes, iinf.contents, iinf.end);
    in.Number(FullBoxVersion(in) == 0 ? 2 : 4);  // the entry count; the boxes themselves are read
    while (const auto box = NextBox(in)) {
        if (box->type != "infe") continue;
        Cursor entry(bytes, box->contents, box->end);
        const uint64_t version = FullBoxVersion(entry);
        if (version < 2) return false;
        const uint64_t id = entry.Number(version == 2 ? 2 : 4);
        entry.Number(2);  // protection index
        Item item;
        item.type = entry.Text(4);
        entry.Terminated();  // name
        if (item.type == "mime") item.contentType = entry.Terminated();
        if (!entry.IsOk() || meta.items.count(id)) return false;
        item.isMetadata = item.type == "Exif" || (item.type == "mime" && item.contentType.find("rdf+xml") != std::string::npos);
        meta.items[id] = std::move(item);
    }
    return in.IsOk();
}

bool ReadItemLocations(const std::string& bytes, const InnerBox& iloc, Meta& meta)
{
    Cursor in(bytes, iloc.contents, iloc.end);
    const uint64_t version = FullBoxVersion(in);
    if (version > 2) return false;
    const uint64_t sizes = in.Number(1);
    const uint64_t more = in.Number(1);
    const int offsetSize = static_cast<int>(sizes >> 4);
    const int lengthSize = static_cast<int>(sizes & 0x0F);
    const int baseSize = static_cast<int>(more >> 4);
    const int indexSize = version == 0 ? 0 : static_cast<int>(more & 0x0F);
    for (const int size : {offsetSize, lengthSize, baseSize, indexSize}) {
        if (size != 0 && size != 4 && size != 8) return false;
    }
    const uint64_t count = in.Number(version < 2 ? 2 : 4);
    for (uint64_t k = 0; k < count && in.IsOk(); ++k) {
        Meta::Location location;
        location.item = in.Number(version < 2 ? 2 : 4);
        location.method = version == 0 ? 0 : in.Number(2) & 0x0F;
        const uint64_t reference = in.Number(2);
        const uint64_t base = in.Number(baseSize);
        const uint64_t extents = in.Number(2);
        if (reference != 0 || location.method > 1) return false;
        for (uint64_t e = 0; e < extents && in.IsOk(); ++e) {
            in.Number(indexSize);
            const uint64_t offset = in.Number(offsetSize);
            const uint64_t length = in.Number(lengthSize);
            // A length of 0 means "to the end", which only a whole-file reading can honour.
            if (length == 0 || offset > UINT64_MAX - base) return false;
            location.extents.push_back({base + offset, length});
        }
        meta.locations.push_back(std::move(location));
    }
    return in.IsOk();
}

bool ReadPropertyAssociations(const std::string& bytes, const InnerBox& ipma, Meta& meta)
{
    Cursor in(bytes, ipma.contents, ipma.end);
    const uint64_t version = in.Number(1);
    const uint64_t flags = in.Number(3);
    const uint64_t count = in.Number(4);
    for (uint64_t k = 0; k < count && in.IsOk(); ++k) {
        const uint64_t id = in.Number(version < 1 ? 2 : 4);
        const uint64_t associations = in.Number(1);
        const std::string written = in.Text(associations * ((flags & 1) ? 2 : 1));
        const auto item = meta.items.find(id);
        if (!in.IsOk() || item == meta.items.end()) return false;
        item->second.properties += Big32(written.size()) + written;
    }
    return in.IsOk();
}

bool ReadReferences(const std::string& bytes, const InnerBox& iref, Meta& meta)
{
    Cursor in(bytes, iref.contents, iref.end);
    const int idSize = FullBoxVersion(in) == 0 ? 2 : 4;
    while (const auto box = NextBox(in)) {
        Cursor entry(bytes, box->contents, box->end);
        const uint64_t from = entry.Number(idSize);
        const uint64_t count = entry.Number(2);
        std::string targets;
        for (uint64_t k = 0; k < count && entry.IsOk(); ++k) targets += Big32(entry.Number(idSize));
        const auto item = meta.items.find(from);
        if (!entry.IsOk() || item == meta.items.end()) return false;
        item->second.references += box->type + Big32(count) + targets;
    }
    return in.IsOk();
}

// The children of meta; offset is where the bytes held in memory start in the file.
bool ReadMeta(const std::string& bytes, uint64_t offset, Meta& meta)
{
    Cursor in(bytes, 0, bytes.size());
    const auto box = NextBox(in);
    if (!box || box->type != "meta") return false;
    Cursor children(bytes, box->contents, box->end);
    FullBoxVersion(children);
    std::vector<InnerBox> iref, iloc, ipma;
    bool hasInfo = false;
    while (const auto child = NextBox(children)) {
        const std::string& type = child->type;
        if (type == "pitm") {
            Cursor pitm(bytes, child->contents, child->end);
            meta.primary = pitm.Number(FullBoxVersion(pitm) == 0 ? 2 : 4);
            meta.hasPrimary = pitm.IsOk();
        } else if (type == "iinf") {
            if (hasInfo || !ReadItemInfo(bytes, *child, meta)) return false;
            hasInfo = true;
        } else if (type == "iloc") {
            iloc.push_back(*child);
        } else if (type == "iref") {
            iref.push_back(*child);
        } else if (type == "idat") {
            meta.hasIdat = true;
            meta.idatOffset = offset + child->contents;
            meta.idatLength = child->end - child->contents;
        } else if (type == "iprp") {
            Cursor properties(bytes, child->contents, child->end);
            while (const auto inner = NextBox(properties)) {
                if (inner->type == "ipma") {
                    ipma.push_back(*inner);
                } else {
                    meta.shownBoxes.push_back({offset + inner->start, inner->end - inner->start});
                }
            }
            if (!properties.IsOk()) return false;
        } else if (type != "hdlr" && type != "dinf") {
            meta.shownBoxes.push_back({offset + child->start, child->end - child->start});
        }
    }
    if (!children.IsOk() || !hasInfo || !meta.hasPrimary || iloc.size() != 1) return false;
    if (!ReadItemLocations(bytes, iloc.front(), meta)) return false;
    for (const InnerBox& b : ipma) {
        if (!ReadPropertyAssociations(bytes, b, meta)) return false;
    }
    for (const InnerBox& b : iref) {
        if (!ReadReferences(bytes, b, meta)) return false;
    }
    return true;
}

// Puts each location's extents, as file ranges checked against the file and idat, into its item.
bool PlaceItems(const BoundedFile& file, Meta& meta)
{
    for (const Meta::Location& location : meta.locations) {
        const auto item = meta.items.find(location.item);
        if (item == meta.items.end()) return false;
        for (const PictureExtent& extent : location.extents) {
            PictureExtent placed = extent;
            if (location.method == 1) {
                const bool isInIdat = meta.hasIdat && extent.offset <= meta.idatLength &&
                                      extent.length <= meta.idatLength - extent.offset;
                if (!isInIdat) return false;
                placed.offset += meta.idatOffset;
            }
            if (!file.Holds(placed.offset, placed.length)) return false;
            item->second.extents.push_back(placed);
        }
    }
    return true;
}

}  // namespace

std::optional<PictureData> HeifPicture(BoundedFile& file)
{
    std::string ftyp;
    uint32_t ftypLength = 0;
    if (!file.BigEndian32(0, ftypLength) || !file.ReadText(4, 4, ftyp) || ftyp != "ftyp" || ftypLength < 16 ||
        !file.Holds(0, ftypLength))
        return std::nullopt;

    PictureData data;
    data.format = PictureFormat::Heif;
    Meta meta;
    bool hasMeta = false;
    uint64_t at = 0;
    while (at < file.Size()) {
        uint32_t small = 0;
        std::string type;
        if (!file.BigEndian32(at, small) || !file.ReadText(at + 4, 4, type)) return std::nullopt;
        uint64_t size = small;
        if (small == 1) {
            uint32_t high = 0;
            uint32_t low = 0;
            if (!file.BigEndian32(at + 8, high) || !file.BigEndian32(at + 12, low)) return std::nullopt;
            size = uint64_t{high} << 32 | low;
        }
        if (small == 0) size = file.Size() - at;
        if (size < 8 || !file.Holds(at, size)) return std::nullopt;
        if (type == "meta") {
            std::string bytes;
            if (hasMeta || size > kMaxMetaBox || !file.ReadText(at, size, bytes) || !ReadMeta(bytes, at, meta)) return std::nullopt;
            hasMeta = true;
        } else if (type != "mdat" && type != "free" && type != "skip") {
            AppendExtent(data, at, size);
        }
        at += size;
    }
    if (!hasMeta || !PlaceItems(file, meta) || !meta.items.count(meta.primary)) return std::nullopt;

    data.prefix = "H" + Big32(meta.primary);
    for (const PictureExtent& box : meta.shownBoxes) AppendExtent(data, box.offset, box.length);
    for (const auto& [id, item] : meta.items) {
        if (item.isMetadata) continue;
        uint64_t length = 0;
        for (const PictureExtent& extent : item.extents) {
            AppendExtent(data, extent.offset, extent.length);
            length += extent.length;
        }
        data.prefix += Big32(id) + item.type + Big32(length >> 32) + Big32(length) + item.properties +
                       Big32(item.references.size()) + item.references;
    }
    return data;
}

}  // namespace tallowmere
