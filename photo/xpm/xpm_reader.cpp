#include "xpm/xpm.h"

#include "core/limits.h"
#include "core/qt_decoded.h"
#include "xpm/xpm_failures.h"

#include <QList>

namespace velmora::photo::xpm {

namespace {

// The first string of an XPM file, skipping C comments: "<width> <height> <colours> <chars per pixel> ...".
QByteArray valuesLine(const QByteArray &head)
{
    for (qsizetype at = 0; at < head.size(); ++at) {
        if (head.mid(at, 2) == "/*") {
            at = head.indexOf("*/", at + 2);
            if (at < 0)
                break;
            ++at;
        } else if (head[at] == '"') {
            const qsizetype end = head.indexOf('"', at + 1);
            return end < 0 ? QByteArray() : head.mid(at + 1, end - at - 1);
        }
    }
    return QByteArray();
}

struct Values {
    std::int64_t width = 0, height = 0, colours = 0, charsPerPixel = 0;
};

Values readValues(const SourceFile &file)
{
    const QList<QByteArray> fields = valuesLine(file.head(limits::kXpmHeadBytes)).simplified().split(' ');
    std::int64_t numbers[4] = {};
    bool ok = fields.size() >= 4;
    for (int i = 0; ok && i < 4; ++i)
        numbers[i] = fields[i].toLongLong(&ok);
    if (!ok)
        Fail(kNoValues);
    return Values{numbers[0], numbers[1], numbers[2], numbers[3]};
}

// An XPM's pixels are characters of the file, so the values line cannot claim more of them
// than the file holds; checked before Qt's reader sizes anything from it.
void checkValues(const SourceFile &file, const Values &v)
{
    limits::CheckPictureSize(v.width, v.height);
    if (v.colours <= 0 || v.charsPerPixel <= 0 || v.charsPerPixel > file.size()
        || v.width * v.height > file.size() / v.charsPerPixel || v.colours > file.size() / v.charsPerPixel)
        Fail(kCutShort);
}

class XpmReader final : public Reader {
public:
    explicit XpmReader(const SourceFile &file) : m_file(file) {}

    Probe probe() override
    {
        const Values values = readValues(m_file);
        checkValues(m_file, values);
        return Probe{QSize(int(values.width), int(values.height))};
    }

    void stream(BoxStream &out) override
    {
        QImageReader reader(&m_file.device(), "xpm");
        UseOnly(reader);
        const QImage image = reader.read();
        if (image.isNull())
            FailWith(reader.errorString().toStdString());
        out.setPicture(FittedCopy(image, out.fit()));
    }

private:
    const SourceFile &m_file;
};

} // namespace

bool Recognises(ByteView head) { return head.startsWith("/* XPM"); }

std::unique_ptr<Reader> Open(const SourceFile &file) { return std::make_unique<XpmReader>(file); }

} // namespace velmora::photo::xpm
