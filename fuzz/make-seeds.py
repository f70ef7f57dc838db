#!/usr/bin/env python3
"""Writes the seed corpora in fuzz/corpus/<target>/ from the unit tests' fixtures.

Text fixtures are the string literals of the tests of each parser ("..." and R"(...)"); binary
formats (BSON, EXIF, zlib, frames, protobuf) are built here the way the tests build them.
Targets that read a selector byte first (see each target's source) get every seed once per
selector value they use. Run it again after adding tests or targets; it replaces the corpora.
"""
import gzip, os, re, shutil, struct, zlib

here = os.path.dirname(os.path.abspath(__file__))
tests = os.path.join(here, '..', 'tests')
corpus = os.path.join(here, 'corpus')

def literals(*files):
    found = []
    for rel in files:
        path = os.path.join(tests, rel)
        paths = [os.path.join(path, f) for f in sorted(os.listdir(path))] if os.path.isdir(path) else [path]
        for p in paths:
            if not p.endswith(('.cpp', '.h')):
                continue
            text = open(p, encoding='utf-8').read()
            for m in re.finditer(r'R"(\w*)\((.*?)\)\1"', text, re.S):
                found.append(m.group(2).encode())
            text = re.sub(r'R"(\w*)\(.*?\)\1"', '', text, flags=re.S)
            for m in re.finditer(r'"((?:[^"\\\n]|\\.)*)"', text):
                raw = m.group(1)
                if raw.endswith('.h') or len(raw) == 0:
                    continue
                try:
                    value = raw.encode('latin-1', 'backslashreplace').decode('unicode_escape').encode('latin-1', 'ignore')
                except Exception:
                    value = raw.encode()
                found.append(value)
    unique, seen = [], set()
    for value in found:
        if value not in seen:
            seen.add(value)
            unique.append(value)
    return unique

def write(target, seeds, selectors=None):
    folder = os.path.join(corpus, target)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    n = 0
    for seed in seeds[:400]:
        for selector in (selectors if selectors is not None else [None]):
            data = seed if selector is None else bytes([selector]) + seed
            with open(os.path.join(folder, 'seed-%04d' % n), 'wb') as f:
                f.write(data)
            n += 1

# --- text formats ---------------------------------------------------------------------------
write('search_expression', literals('database/search'), [0, 3])
write('property_list', [s for s in literals('platform/cflite', 'foundation/conversions', 'foundation/values') if b'<' in s], [0, 2])
write('json', [s for s in literals('foundation/formats/QLJSONTest.cpp', 'foundation/conversions')])
write('xml_document', [s for s in literals('foundation/formats/QLXMLDocumentTest.cpp', 'foundation/text/QLXMLUpdaterTest.cpp') if b'<' in s], [0, 1])
write('ixml', [s for s in literals('foundation/formats/QLIXMLTest.cpp') if b'<' in s])
write('itunes_library', [s for s in literals('foundation/stores/QLSaxParserTest.cpp') if b'<' in s])
write('xmp', [s for s in literals('platform/xmp', 'foundation/formats/QLXMPTest.cpp') if b'<' in s], [0, 1])
write('dates', literals('foundation/values/QLCFDateTests.cpp', 'database/library/LibraryWriterTests.cpp'))
write('file_names', literals('foundation/files/FileNameHelpersTest.cpp'))
write('naming_expression', literals('foundation/files/NamingExpressionTest.cpp'), [1, 3, 0x41, 0xff])
write('import_text', literals('foundation/text/QLImportTextTest.cpp'), [0, 1])

# --- .mden: the record as XML (selector 1 enciphers it first), as the test's makeMden builds it
export = b"Filename\tDescription\ndoor.wav\tDoor slam\nwind.wav\tWind gust\n"
import base64
packed = base64.b64encode(zlib.compress(export)).decode()
record = ('<?xml version="1.0" encoding="UTF-8"?>\n<mden><text>%s</text><text_size>%d</text_size></mden>' % (packed, len(export))).encode()
plist = ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict><key>text</key><data>%s</data>'
         '<key>text_size</key><integer>%d</integer></dict></plist>' % (packed, len(export))).encode()
write('mden', [record, plist, b'plain'], [0, 1])

# --- EXIF: the test's JPEG with IFD0, Exif and GPS directories, both byte orders -------------
def exif_jpeg(little=True, with_exif=True):
    e = '<' if little else '>'
    t = bytearray(b'II' if little else b'MM')
    t += struct.pack(e + 'HI', 42, 8)
    exif_at, gps_at, data_at = 62, 104, 158
    def entry(tag, fmt, count, value):
        if fmt == 3 and count == 1:
            return struct.pack(e + 'HHIHH', tag, fmt, count, value, 0)
        return struct.pack(e + 'HHII', tag, fmt, count, value)
    def inline_ascii(tag, c):
        return struct.pack(e + 'HHI', tag, 2, 2) + bytes([ord(c), 0, 0, 0])
    t += struct.pack(e + 'H', 4 if with_exif else 3)
    t += entry(0x010f, 2, 6, data_at) + entry(0x0112, 3, 1, 6)
    if with_exif:
        t += entry(0x8769, 4, 1, exif_at)
    t += entry(0x8825, 4, 1, gps_at) + struct.pack(e + 'I', 0)
    t += b'\0' * (exif_at - len(t))
    t += struct.pack(e + 'H', 3) + entry(0x829d, 5, 1, data_at + 6) + entry(0x829a, 5, 1, data_at + 14) + entry(0xa002, 4, 1, 4000) + struct.pack(e + 'I', 0)
    t += struct.pack(e + 'H', 4) + inline_ascii(1, 'S') + entry(2, 5, 3, data_at + 22) + inline_ascii(3, 'W') + entry(4, 5, 3, data_at + 46) + struct.pack(e + 'I', 0)
    t += b'\0' * max(0, data_at - len(t))
    t += b'Canon\0' + struct.pack(e + '16I', 28, 10, 1, 0, 51, 1, 30, 1, 0, 1, 0, 1, 7, 1, 30, 1)
    segment = b'Exif\0\0' + bytes(t)
    return b'\xff\xd8\xff\xe1' + struct.pack('>H', len(segment) + 2) + segment + b'\xff\xd9', segment
seeds = []
for little in (True, False):
    for with_exif in (True, False):
        jpeg, segment = exif_jpeg(little, with_exif)
        seeds += [bytes([1]) + jpeg, bytes([0]) + segment]
write('exif', seeds)

# --- BSON: documents as libbson writes them (selector 0 document, 1 array, 2 gzipped) ---------
def bson_string(s): b = s.encode() + b'\0'; return struct.pack('<i', len(b)) + b
def bson_doc(items):
    body = b''
    for key, value in items:
        k = key.encode() + b'\0'
        if isinstance(value, bool): body += b'\x08' + k + (b'\x01' if value else b'\x00')
        elif isinstance(value, int): body += b'\x12' + k + struct.pack('<q', value)
        elif isinstance(value, float): body += b'\x01' + k + struct.pack('<d', value)
        elif isinstance(value, str): body += b'\x02' + k + bson_string(value)
        elif isinstance(value, bytes): body += b'\x05' + k + struct.pack('<i', len(value)) + b'\x00' + value
        elif isinstance(value, list): body += b'\x04' + k + bson_doc([(str(i), v) for i, v in enumerate(value)])
        elif isinstance(value, dict): body += b'\x03' + k + bson_doc(list(value.items()))
        elif value is None: body += b'\x0a' + k
    return struct.pack('<i', len(body) + 5) + body + b'\0'
docs = [bson_doc([('Description', 'Door slam'), ('SampleRate', 48000), ('Duration', 2.5), ('Flag', True),
                  ('Data', b'\x01\x02'), ('List', [1, 'two', 3.0]), ('Inner', {'a': 'b'}), ('Null', None)]),
        bson_doc([]), bson_doc([('0', 'x'), ('1', 2)])]
write('bson', [bytes([0]) + d for d in docs] + [bytes([1]) + d for d in docs] + [bytes([2]) + gzip.compress(d) for d in docs])

# --- zlib ---------------------------------------------------------------------------------
write('zlib', [zlib.compress(b'spectrum ' * 50), zlib.compress(b''), zlib.compress(bytes(5000)), b'not zlib'], [0, 1, 2, 3])

# --- shared-memory frames: 12-byte header (type, id, length; little-endian) and payload -------
def frame(kind, ident, payload): return struct.pack('<iiI', kind, ident, len(payload)) + payload
write('shm_frames', [frame(1, 5, b'hello') + frame(0, 2, b'reply') + frame(3, 0, b''),
                     frame(0, 2, b'x' * 100), frame(7, 9, b'\x08\x01')], [0, 3, 0x40, 0x7f])

# --- protobuf: every message type (the first byte) with an empty and a small encoding ---------
def proto_seeds(count):
    return [bytes([i]) for i in range(count)] + [bytes([i]) + b'\x08\x01\x12\x03abc' for i in range(count)]
def message_count(root):
    n = 0
    for folder, _, files in os.walk(root):
        for name in files:
            if name.endswith('.proto'):
                n += len(re.findall(r'^message\s', open(os.path.join(folder, name)).read(), re.M))
    return n
src = os.path.join(here, '..', 'src', 'protocol')
write('protocol_messages', proto_seeds(message_count(os.path.join(src, 'proto'))) + [b'\xff'])
write('protocol_reaperext', proto_seeds(message_count(os.path.join(src, 'revisions', 'reaperext'))))
write('protocol_skiext', proto_seeds(message_count(os.path.join(src, 'revisions', 'skiext'))))
