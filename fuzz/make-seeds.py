#!/usr/bin/env python3
"""Writes the seed corpora in fuzz/corpus/<target>/ from the unit tests' fixtures.

Text fixtures are the string literals of the tests of each parser ("..." and R"(...)"); binary
formats (BSON, EXIF, zlib, frames, protobuf) are built here the way the tests build them.
Targets that read a selector byte first (see each target's source) get every seed once per
selector value they use. Run it again after adding tests or targets; it replaces the corpora, except the inputs of fixed
findings (corpus/<target>/finding-<hash>), which are kept as they are. Every run makes the same
bytes (the outside encoders run repeatable, gzip streams carry no time), so a run over a
checkout whose tests are unchanged leaves the committed corpora exactly as they are.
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
    # The inputs of fixed findings ("finding-<hash>", each held by a regression test) stay.
    findings = {}
    if os.path.isdir(folder):
        for name in os.listdir(folder):
            if name.startswith('finding-'):
                findings[name] = open(os.path.join(folder, name), 'rb').read()
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, data in findings.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)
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
write('category_list', [open(os.path.join(tests, 'tags', 'fixtures', f), 'rb').read()
                        for f in sorted(os.listdir(os.path.join(tests, 'tags', 'fixtures')))]
      + [s for s in literals('tags/categories/MasterCategoryListTests.cpp') if b'Category' in s and b'\n' in s])
write('channel_layout', [s for s in literals('transfer/conversion/QLFileTransferTests.cpp') if b'/' in s or s == b'ATMOS'], [1, 5, 9])
write('midi_learn', [s for s in literals('rack/hosting/QLVSTSourceTest.cpp') if s.startswith(b'[{')]
      + [b'[{"controller": 1, "parameter": 2}, {"controller": 3}, 4, null]', b'{"controller": 1}', b'[]',
         b'[{"controller": "x", "parameter": [1]}]'])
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
write('bson', [bytes([0]) + d for d in docs] + [bytes([1]) + d for d in docs] + [bytes([2]) + gzip.compress(d, mtime=0) for d in docs])
ucs_answers = docs + [bson_doc([('Category', 'Rain'), ('CatID', 'RAINGen'), ('_TrackColour', 'red'), ('Popularity', 5),
                                ('FilePath', '/x'), ('Pathname', '/x'), ('Filename', 'x.wav'), ('RecID', 7)])]
write('ucs_lookup_answer', ucs_answers)

# --- tag database files -------------------------------------------------------------------
def multitag_file(families, extra_sql=''):
    import sqlite3, tempfile
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, 't.sqlite')
        db = sqlite3.connect(path)
        for family, tags in families.items():
            q = '`' + family.replace('`', '``') + '`'
            db.execute('CREATE TABLE %s (`id` integer primary key, `key` TEXT, `rootkey` TEXT, `value` BLOB)' % q)
            for key, ids in tags:
                bits = bytearray((max(ids) // 8 + 1) if ids else 0)
                for i in ids:
                    bits[i // 8] |= 1 << (i % 8)
                db.execute('INSERT INTO %s (`key`,`rootkey`,`value`) VALUES (?,?,?)' % q,
                           (key, key.split('>')[0].strip(), zlib.compress(bytes(bits))))
        if extra_sql:
            db.executescript(extra_sql)
        db.commit()
        db.close()
        return open(path, 'rb').read()
write('multitag_file', [
    multitag_file({'Category': [('Ambience', [1]), ('Ambience>Hall', [2, 3]), ('Ambience>Room', [4])], 'Tempo': [('9', [5]), ('10', [5])]}),
    multitag_file({'Mood': [('dark', [0, 9]), ('calm', [])], 'Odd`Name': [('>x', [200])]}),
    multitag_file({'Mood': [('dark', [2])]}, "INSERT INTO `Mood` (`key`,`rootkey`,`value`) VALUES ('bad','bad',x'00112233'); CREATE TABLE _x (a);"),
], [0, 3, 4, 7])

# --- the library order kept beside a library file -------------------------------------------
def library_order_file(prefix, state, ids, version=1):
    body = b'QLORDERS' + struct.pack('<II', version, len(prefix)) + prefix + struct.pack('<III', *state[:3]) \
        + struct.pack('<qqqq', *state[3:]) + struct.pack('<q', len(ids)) + struct.pack('<%di' % len(ids), *ids)
    return body + struct.pack('<I', zlib.adler32(body) & 0xffffffff)
write('library_order_file', [
    library_order_file(b'Vorlan', (7, 12, 3, 786432, 1700000000123456789, 4242, 2049), [9, 3, 4, 10, 7, 8, 1, 2, 5, 6, 12, 11]),
    library_order_file(b'Vorlan', (1, 1, 1, 4096, 0, 1, 1), []),
    library_order_file(b'', (0, 0, 0, 0, 0, 0, 0), [1, -5, 2147483647]),
    library_order_file(b'Vorlan', (1, 1, 1, 4096, 0, 1, 1), [1, 2], version=2),
])

# --- zlib ---------------------------------------------------------------------------------
write('zlib', [zlib.compress(b'spectrum ' * 50), zlib.compress(b''), zlib.compress(bytes(5000)), b'not zlib'], [0, 1, 2, 3])

# --- shared-memory frames: 12-byte header (type, id, length; little-endian) and payload -------
def frame(kind, ident, payload): return struct.pack('<iiI', kind, ident, len(payload)) + payload
write('shm_frames', [frame(1, 5, b'hello') + frame(0, 2, b'reply') + frame(3, 0, b''),
                     frame(0, 2, b'x' * 100), frame(7, 9, b'\x08\x01')], [0, 3, 0x40, 0x7f])

# --- the ReWire device's link commands: a code byte, a length byte, the payload ------------
def command(code, payload=b''): return bytes([code, len(payload)]) + payload
write('rewire_link_commands', [command(14, b'4.6\0') + command(11) + command(3) + command(13) + command(12) + command(0),
                               command(14, b'4.5\0') + command(14, b'') + command(14, b'4.6'),
                               command(5) + command(1, struct.pack('<iii', 10, 1024, 2048)) + command(4) + command(9, b'\1\0\0\0'),
                               command(6) + command(7) + command(8) + command(10, b'\0\0\0\0') + command(2) + command(15)])
# --- plug-in bridge requests: OpenPlugIn (path, format) under the message type of the selector --
def open_plugin(path, fmt=None):
    body = b'\x0a' + bytes([len(path)]) + path
    return body if fmt is None else body + b'\x10' + bytes([fmt])
write('editorhost_requests', [open_plugin(b'/usr/lib/vst/3BandEQ-vst.so', 1), open_plugin(b'/x/QLTestPlugIn.vst3', 2),
                              open_plugin(b'/x/WaveShell-VST 9.2.so'), open_plugin(b'/x/AU.component', 3),
                              open_plugin('/tmp/gr\u00fc\u00dfe.so'.encode(), 1), b'', b'\x0a\x05ab', b'\x10\x02'],
      [1, 2, 3, 4, 7])

# --- the plug-in catalogue: a scan reply (PlugInResponse field 1: the descriptions' BSON), the
# tag and vocabulary files, stored paths (selectors 0..3, see the target) -------------------------
def plugin_response(descriptions):
    body = bson_doc([(str(i), d) for i, d in enumerate(descriptions)])
    return b'\x0a' + bytes([len(body) & 0x7f | 0x80, len(body) >> 7]) + body if len(body) > 127 else b'\x0a' + bytes([len(body)]) + body
described = {'manufacturer': 'Maker', 'pluginID': 42, 'format': 'VST', 'product_name': 'Verb', 'isSynth': 0,
             'isShell': 0, 'numOutputChannels': 2, 'pluginpath': '/usr/lib/vst/Maker/verb.so',
             'identifier': 'VST-Verb-1-2a', 'plugintype': 'VST'}
write('plugin_catalogue',
      [bytes([0]) + plugin_response([described]), bytes([0]) + plugin_response([described, dict(described, pluginpath='C:\\VstPlugins\\WaveShell.dll')]),
       bytes([0]) + b'\x0a\x05\x05\0\0\0\0', bytes([0]) + b'\xff\xff',
       bytes([1]) + b'[{"name":"Verb (2 Out)","identifier":"VST-Verb-1-2a","tags":["Reverb","Favorite"],"x":1},{"name":"A"}]',
       bytes([1]) + b'[{ broken', bytes([2]) + b'["A","B"]', bytes([2]) + b'[]',
       bytes([3]) + b'C:\\Program Files\\VstPlugins\\Maker\\Sub Folder\\Plug.dll', bytes([3]) + b'/usr/lib/vst/lsp-plugins/a.so',
       bytes([3]) + b'/home/u/.vst3/"a/b"/c.vst3'])

# --- preset tags: SamplerPreset bytes (selector 0) and small ".ferrite" files (selector 1) ----
def pb_field(number, payload):
    def varint(v):
        out = b''
        while True:
            b = v & 0x7f
            v >>= 7
            out += bytes([b | (0x80 if v else 0)])
            if not v:
                return out
    if isinstance(payload, int):
        return varint(number << 3) + varint(payload)
    return varint((number << 3) | 2) + varint(len(payload)) + payload
def preset_message(tags=None, uuid=None, extra=b''):
    body = pb_field(1, 1) + extra
    if tags is not None:
        body += pb_field(11, tags)
    if uuid is not None:
        body += pb_field(12, uuid)
    return body
def ferrite_file(row_name, message):
    import sqlite3, tempfile
    path = tempfile.mktemp(suffix='.ferrite')
    db = sqlite3.connect(path)
    # The smallest pages keep the file a few kilobytes: the fuzzer mutates every byte it is given.
    db.executescript("PRAGMA page_size=512; CREATE TABLE ferritepresets (id integer primary key autoincrement, preset_name TEXT, data BLOB, "
                     "date_modified DATETIME, encrypted INTEGER default 0, security_hash TEXT, tags TEXT default null);"
                     "CREATE UNIQUE INDEX presetindex on ferritepresets (preset_name);"
                     "CREATE TABLE ferritedata (id integer primary key autoincrement, reference TEXT, data BLOB default NULL, "
                     "date_modified DATETIME, preset_id INTEGER NOT NULL);"
                     "CREATE UNIQUE INDEX checkindex on ferritedata (reference);"
                     "CREATE TABLE schema (schema TEXT NOT NULL default '', version INTEGER);"
                     "INSERT INTO schema VALUES ('Quillon Razi', 1);")
    db.execute("INSERT INTO ferritepresets (preset_name, data, encrypted) VALUES (?,?,0)", (row_name, message))
    db.execute("INSERT INTO ferritedata (reference, data, preset_id) VALUES ('1a2b3c', x'664c6143', 1)")
    db.commit()
    db.close()
    data = open(path, 'rb').read()
    os.remove(path)
    return data
preset_seeds = [preset_message(), preset_message(b'{"Category": "BELLS"}', b'0123456789abcdef0123456789abcdef'),
                preset_message(b'{not json', b'0123456789abcdef0123456789abcdef'), preset_message(b'{"Category": "A>B"}'),
                preset_message(None, b'', pb_field(2, b'\x00\x00\x00\x3f') + pb_field(10, pb_field(1, 1))), b'\x0a\xff']
write('preset_tags', [b'\x00' + s for s in preset_seeds]
      + [b'\x01' + ferrite_file(name, m) for name, m in (('Test Preset', preset_seeds[1]), ('Other', preset_seeds[0]),
                                                          ('Test Preset', b'junk'))])

# The spectrum cache's rows: SpectrumData messages with thumbnail and bitmap entries.
def spectral(encoding=None, width=None, height=None, data=b'', thumbnail=None):
    body = b''
    if encoding is not None:
        body += pb_field(1, encoding)
    if width is not None:
        body += pb_field(2, width)
    if height is not None:
        body += pb_field(3, height)
    body += pb_field(4, data)
    if thumbnail is not None:
        body += pb_field(5, 1 if thumbnail else 0)
    return pb_field(3, body)
write('spectrum_cache', [spectral(1, 4, 2, bytes(range(8)), True),
                         spectral(2, 4, 2, zlib.compress(bytes(range(8))), True),
                         spectral(2, 173, 44, zlib.compress(bytes(173 * 44)), True),
                         spectral(2, None, None, zlib.compress(bytes(4096))),
                         spectral(2, None, None, zlib.compress(b'\x01\x02\x03')) + spectral(1, 2, 1, b'\x05\x06', True),
                         spectral(2, 300, 300, zlib.compress(bytes(90000)), True),
                         pb_field(1, b'x') + spectral(None, 1, 1, b'\x07', True) + pb_field(6, pb_field(100, 1)),
                         b'\x1a\x00', b''])

# What a later launch sends the running instance: the command line after its length (4 bytes,
# least significant first), fed in pieces of every size (selector 0), one byte, three, or 255.
def instance_message(line):
    return struct.pack('<I', len(line)) + line
write('instance_messages', [instance_message(b''), instance_message(b'/home/user/Sounds/Door Slam 01.wav'),
                            instance_message(b'"/home/user/Sounds/Glass \xc3\xa9clat.wav"   '),
                            instance_message(b'"/media/sfx/Rain.flac'), instance_message(b'/media/sfx/Rain.flac"'),
                            instance_message(b'x' * 5000), instance_message(b'\xff\xfe bad \xc3'),
                            struct.pack('<I', (1 << 20) + 1) + b'tail', struct.pack('<I', 12) + b'cut sh', b'\x05\x00'],
      [0, 1, 3, 255])

# The kernel's TCP socket tables, as the HTTP command server reads them: the unit tests' tables.
table_lines = [s for s in literals('platform/sockets/QLTcpSocketTableTests.cpp') if b'local_address' in s or b': 0' in s]
write('tcp_socket_table', table_lines + [b''.join(table_lines)])

# Artwork through the framework's readers: small PNG, GIF and JPEG pictures, and headers that
# announce more pixels than are decoded.
def png_picture(width, height, rows=None):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
    raw = rows if rows is not None else b''.join(b'\x00' + bytes([x * 40 % 256, 0, 255 - x * 40 % 256]) * 1 for _ in range(height) for x in range(width))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
png_rows = b''.join(b'\x00' + bytes([x * 60 % 256, y * 80 % 256, 128]) * 1 for y in range(3) for x in range(4))
gif_picture = (b'GIF89a\x02\x00\x02\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x00\x00\x00\x00\x00'
               b',\x00\x00\x00\x00\x02\x00\x02\x00\x00\x02\x02\x84\x51\x00;')
write('artwork_images', [png_picture(4, 3, b''.join(png_rows[i * 13:(i + 1) * 13] for i in range(3))), png_picture(1, 1, b'\x00\xff\x00\x00'),
                         png_picture(100000, 100000, b'\x00' * 10), gif_picture, gif_picture[:6] + b'\xff\xff\xff\xff' + gif_picture[10:],
                         exif_jpeg(True, False)[0], b'\xff\xd8\xff\xc0\x00\x11\x08\xea\x60\xea\x60\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xff\xd9',
                         b'\x89PNG\r\n\x1a\n', b'GIF87a', b''])

# Graphics packs (the user's ucsicons.zip): a small zip of SVG outlines and a PNG (selector 0),
# and bare SVG drawings (selector 1).
def graphics_pack(entries, method=None):
    import io, zipfile
    out = io.BytesIO()
    with zipfile.ZipFile(out, 'w', method if method is not None else zipfile.ZIP_DEFLATED) as z:
        for name, body in entries:
            info = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
            info.compress_type = method if method is not None else zipfile.ZIP_DEFLATED
            z.writestr(info, body)
    return out.getvalue()
svg_door = (b'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><g><path d="M4 2h12v20H4z M13 12a1 1 0 1 0 0.1 0"/>'
            b'<g transform="translate(2 2)"><rect x="1" y="1" width="3" height="4" rx="1"/></g></g></svg>')
svg_rain = (b'<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><circle cx="50" cy="40" r="20"/>'
            b'<polygon points="10,90 30,60 50,90"/><ellipse cx="80" cy="80" rx="10" ry="5"/><text x="1" y="9">R</text></svg>')
svg_use = (b'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"><defs><path id="d" d="M0 0L9 9"/></defs>'
           b'<use xlink:href="#d"/><use xlink:href="#d" transform="scale(2)"/></svg>')
write('graphics_pack', [b'\x00' + graphics_pack([('PathGraphics/AMBForst.svg', svg_door), ('PathGraphics/WATRain.svg', svg_rain)]),
                        b'\x00' + graphics_pack([('PathGraphics/DOORWood.svg', svg_use), ('Graphics/icon.png', png_picture(2, 2))],
                                                 __import__('zipfile').ZIP_STORED),
                        b'\x00' + graphics_pack([('PathGraphics/x.svg', b'<svg><rect')]), b'\x00PK\x05\x06' + bytes(18)]
      + [b'\x01' + s for s in (svg_door, svg_rain, svg_use, b'<svg/>')])

# What the multi-user server sends a client: alive probes, HTTP callbacks and replies, in clear
# (selector 0) and enciphered by the target (selector 3).
server_seeds = [pb_field(1, 3) + pb_field(2, 0),
                pb_field(1, 134) + pb_field(2, 0) + pb_field(134, pb_field(1, b'http://127.0.0.1/cb?x=1') + pb_field(2, b'{"a": [1, "b"]}')),
                pb_field(1, 134) + pb_field(2, 0) + pb_field(134, pb_field(1, b'') + pb_field(2, b'{broken')),
                pb_field(1, 2) + pb_field(2, 77) + pb_field(3, 1), pb_field(1, 1), b'']
write('server_messages', server_seeds, [0, 3])

# The main page's state files: patches (first byte even) and preset files (odd).
referenced = preset_message(None, None, pb_field(10, pb_field(1, 1) + pb_field(10, pb_field(1, b'') + pb_field(10, b'1a2b3c')
                                                                            + pb_field(12, b"x' OR 1 --"))))
write('sampler_files', [b'\x00' + s for s in preset_seeds + [referenced]]
      + [b'\x01' + ferrite_file(name, m) for name, m in (('Test Preset', preset_seeds[1]), ('Test Preset', referenced),
                                                          ('Other', preset_seeds[0]), ('Test Preset', b'junk'))])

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

# --- pieces only the program makes: enciphered own chunks, an AAF file ------------------------
# ql_fuzz_seed_bodies (metadata/seed_bodies.cpp) writes them; it is built in the fuzz build. Without it
# the corpora that need its pieces are left as they are.
import subprocess, tempfile
def program_pieces():
    root = os.path.join(here, '..')
    build = os.environ.get('QL_BUILD_DIR', os.path.join(root, 'build-fuzz'))
    tool = os.path.join(build, 'fuzz', 'ql_fuzz_seed_bodies')
    if not os.path.exists(tool) and os.path.exists(os.path.join(build, 'build.ninja')):
        subprocess.run(['cmake', '--build', build, '--target', 'ql_fuzz_seed_bodies'], check=True)
    if not os.path.exists(tool):
        print('make-seeds: %s is not built (QL_FUZZ_BUILD_ONLY=1 scripts/fuzz.sh builds it); '
              'the sound-file corpora are left as they are' % tool)
        return None
    folder = tempfile.mkdtemp()
    env = dict(os.environ, ASAN_OPTIONS='detect_leaks=0')
    subprocess.run([tool, folder], check=True, env=env)
    pieces = {name: open(os.path.join(folder, name), 'rb').read() for name in os.listdir(folder)}
    shutil.rmtree(folder)
    return pieces
pieces = program_pieces()

# --- RIFF, RF64 and FORM files, chunk by chunk as tests/common/ChunkFileBuilder.h writes them ---
def riff_chunk(cid, body, big=False):
    return cid + struct.pack('>I' if big else '<I', len(body)) + body + (b'\0' if len(body) & 1 else b'')
def riff_file(chunks, head=b'RIFF', form=b'WAVE', big=False):
    body = form + b''.join(chunks)
    return head + struct.pack('>I' if big else '<I', len(body)) + body
def pcm_fmt(channels=1, rate=48000, bits=16):
    return struct.pack('<HHIIHH', 1, channels, rate, rate * channels * bits // 8, channels * bits // 8, bits)
def silence(frames=32, channels=1):
    return bytes(frames * channels * 2)
def bext_body(description=b'Door slam', history=b'A=PCM,F=48000,W=16,M=mono\r\n'):
    b = bytearray(602)
    b[0:len(description)] = description
    b[256:264] = b'Recorder'
    b[288:296] = b'REF-0001'
    b[320:330] = b'2024-01-02'
    b[330:338] = b'10:20:30'
    b[338:342] = struct.pack('<I', 48000)
    b[348:351] = b'\x06\x0a\x2b'
    return bytes(b) + history
def info_list(values):
    body = b'INFO'
    for cid, text in values:
        body += riff_chunk(cid, text + b'\0')
    return body
def cue_body(points):
    return struct.pack('<I', len(points)) + b''.join(struct.pack('<II4sIII', i, 0, b'data', 0, 0, o) for i, o in points)
def adtl_list(labels, regions):
    body = b'adtl'
    for kind, cue, text in labels:
        body += riff_chunk(kind, struct.pack('<I', cue) + text + b'\0')
    for cue, length in regions:
        body += riff_chunk(b'ltxt', struct.pack('<II4sQ', cue, length, b'rgn ', 0))
    return body
ixml = (b'<?xml version="1.0" encoding="UTF-8"?><BWFXML><IXML_VERSION>1.5</IXML_VERSION><PROJECT>Film</PROJECT>'
        b'<SCENE>12A</SCENE><TAKE>3</TAKE><NOTE>wind</NOTE><TRACK_LIST><TRACK_COUNT>2</TRACK_COUNT>'
        b'<TRACK><CHANNEL_INDEX>1</CHANNEL_INDEX><NAME>Boom</NAME></TRACK><TRACK><CHANNEL_INDEX>2</CHANNEL_INDEX><NAME>Lav</NAME></TRACK>'
        b'</TRACK_LIST><USER><CATEGORY>DOORS</CATEGORY><SUBCATEGORY>WOOD</SUBCATEGORY><FXNAME>Slam</FXNAME></USER></BWFXML>')
xmp = (b'<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF '
       b'xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about="" '
       b'xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:description><rdf:Alt><rdf:li xml:lang="x-default">Door</rdf:li>'
       b'</rdf:Alt></dc:description></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end="w"?>')
def zfil_body():
    b = bytearray(520)
    b[0:2] = b'\xbc\xde'
    b[7] = 2
    b[104:107] = b'12A'
    b[120:121] = b'3'
    b[128:138] = b'wind noise'
    b[160:164] = b'Boom'
    b[192:195] = b'Lav'
    return bytes(b)
def quil_body(fields):
    out = b''
    for letters, text in fields:
        out += struct.pack('>I', 1) + b'\xa9' + letters + struct.pack('>HH', len(text), 0) + text
    return out
def utf16_text(text):
    return b'\xff\xfe' + text.encode('utf-16-le') + b'\0\0'

# ID3v2 tags: text frames, a comment, a picture and the program's own GEOB object.
def id3_frame(fid, body, version=3):
    size = struct.pack('>I', len(body)) if version == 3 else bytes(((len(body) >> s) & 0x7f) for s in (21, 14, 7, 0))
    return fid + size + b'\0\0' + body
def id3_tag(frames, version=3):
    body = b''.join(frames)
    size = bytes(((len(body) >> s) & 0x7f) for s in (21, 14, 7, 0))
    return b'ID3' + bytes([version, 0, 0]) + size + body
def id3_text(fid, text, version=3):
    return id3_frame(fid, b'\x03' + text if version == 4 else b'\x00' + text, version)
jpeg = exif_jpeg(True, False)[0]
def sample_id3(version=3, own=None):
    frames = [id3_text(b'TIT2', b'Door slam', version), id3_text(b'TPE1', b'Foley Co', version),
              id3_text(b'TCON', b'(12)Foley', version), id3_text(b'TBPM', b'120', version),
              id3_frame(b'COMM', b'\x00eng\x00Heavy wooden door', version),
              id3_frame(b'TXXX', b'\x00CATEGORY\x00DOORS', version),
              id3_frame(b'APIC', b'\x00image/jpeg\x00\x03\x00' + jpeg, version),
              id3_text(b'TPE4', b'<MAGIC><Description>from TPE4</Description></MAGIC>', version)]
    if own is not None:
        frames.append(id3_frame(b'GEOB', b'\x00application/octet-stream\x00\x00Quillon Metadata\x00' + own, version))
    return id3_tag(frames, version)

if pieces is not None:
    qled, qlgz, record_xml = pieces['qled.bin'], pieces['qlgz.bin'], pieces['record.xml']
    waves = [
        riff_file([riff_chunk(b'fmt ', pcm_fmt()), riff_chunk(b'data', silence())]),
        riff_file([riff_chunk(b'fmt ', pcm_fmt(2)), riff_chunk(b'bext', bext_body()), riff_chunk(b'data', silence(16, 2)),
                   riff_chunk(b'LIST', info_list([(b'INAM', b'Door'), (b'ICMT', b'caf\xe9'), (b'IART', b'Foley Co')])),
                   riff_chunk(b'iXML', ixml), riff_chunk(b'ANNO', b'An annotation')]),
        riff_file([riff_chunk(b'fmt ', pcm_fmt()), riff_chunk(b'data', silence(1000)), riff_chunk(b'cue ', cue_body([(1, 100), (2, 600)])),
                   riff_chunk(b'LIST', adtl_list([(b'labl', 1, b'Hit'), (b'note', 1, b'loud'), (b'labl', 2, b'Tail')], [(2, 300)]))]),
        riff_file([riff_chunk(b'fmt ', pcm_fmt()), riff_chunk(b'data', silence()), riff_chunk(b'QLED', qled)]),
        riff_file([riff_chunk(b'fmt ', pcm_fmt()), riff_chunk(b'data', silence()), riff_chunk(b'QLGZ', qlgz), riff_chunk(b'QLED', qled)]),
        riff_file([riff_chunk(b'fmt ', pcm_fmt()), riff_chunk(b'QLXL', utf16_text(record_xml.decode())), riff_chunk(b'data', silence())]),
        riff_file([riff_chunk(b'fmt ', pcm_fmt()), riff_chunk(b'QUIL', quil_body([(b'des', b'Door'), (b'gen', b'DOORS'), (b'BPM', b'120')])),
                   riff_chunk(b'data', silence())]),
        riff_file([riff_chunk(b'fmt ', pcm_fmt(2)), riff_chunk(b'zfil', zfil_body()), riff_chunk(b'iXML', ixml),
                   riff_chunk(b'nmix', b'<SCENE>12A</SCENE><TAKE>3</TAKE><NOTE>wind</NOTE>'), riff_chunk(b'data', silence(16, 2))]),
        riff_file([riff_chunk(b'fmt ', pcm_fmt()), riff_chunk(b'data', silence()), riff_chunk(b'ID3 ', sample_id3(3, qled))]),
        riff_file([riff_chunk(b'fmt ', pcm_fmt()), riff_chunk(b'data', silence()), riff_chunk(b'id3 ', sample_id3(4))]),
        riff_file([riff_chunk(b'fmt ', pcm_fmt()), riff_chunk(b'_PMX', xmp), riff_chunk(b'data', silence(7)),
                   riff_chunk(b'filr', bytes(20)), riff_chunk(b'axml', b'<ebuCore><isrc>GBAYE0000001</isrc></ebuCore>')]),
        # RF64: the sizes of the header and of "data" stand in ds64.
        riff_file([riff_chunk(b'ds64', struct.pack('<QQQI', 0, 64, 0, 0)), riff_chunk(b'fmt ', pcm_fmt()),
                   b'data' + b'\xff\xff\xff\xff' + silence()], head=b'RF64'),
        # A "Fake" chunk right behind the audio body, skipped by the walk.
        riff_file([riff_chunk(b'fmt ', pcm_fmt()), b'data' + struct.pack('<I', 6) + bytes(6) + b'Fake' + struct.pack('<I', 2) + b'xx',
                   riff_chunk(b'bext', bext_body(b'after fake'))]),
    ]
    def aiff_common(channels=1, frames=32, bits=16):
        # 80-bit extended 48000: exponent 16383 + 15, mantissa 48000 << 48.
        return struct.pack('>hIh', channels, frames, bits) + struct.pack('>H', 16383 + 15) + struct.pack('>Q', 48000 << 48)
    def form_chunk(cid, body): return riff_chunk(cid, body, True)
    aiffs = [
        riff_file([form_chunk(b'COMM', aiff_common()), form_chunk(b'SSND', bytes(8) + silence())], b'FORM', b'AIFF', True),
        riff_file([form_chunk(b'COMM', aiff_common()), form_chunk(b'NAME', b'Door'), form_chunk(b'AUTH', b'Foley Co'),
                   form_chunk(b'ANNO', b'An annotation'), form_chunk(b'APPL', b'XMP ' + xmp),
                   form_chunk(b'MARK', struct.pack('>HHI', 1, 1, 10) + b'\x03Hit'), form_chunk(b'SSND', bytes(8) + silence()),
                   form_chunk(b'QLED', qled)], b'FORM', b'AIFF', True),
        riff_file([form_chunk(b'FVER', struct.pack('>I', 0xA2805140)), form_chunk(b'COMM', aiff_common() + b'NONE\x0enot compressed\0'),
                   form_chunk(b'SSND', bytes(8) + silence()), form_chunk(b'ID3 ', sample_id3(3))], b'FORM', b'AIFC', True),
    ]
    # Selector: bits 0-1 the extension (.wav .aif .bwf .caf), bits 2-3 the readers.
    riff = [bytes([s]) + w for w in waves for s in (0, 4, 8)] + [bytes([s]) + w for w in waves[:3] for s in (2, 3, 12)]
    riff += [bytes([s]) + a for a in aiffs for s in (1, 5)]
    write('riff_chunks', riff)

    # --- FLAC: "fLaC", STREAMINFO, then the metadata blocks, then a frame of silence -----------
    def flac_block(kind, body, last=False):
        return bytes([kind | (0x80 if last else 0)]) + struct.pack('>I', len(body))[1:] + body
    def streaminfo(rate=48000, channels=1, bits=16, samples=4096):
        packed = (rate << 44) | ((channels - 1) << 41) | ((bits - 1) << 36) | samples
        return struct.pack('>HHII', 4096, 4096, 0, 0)[:4] + bytes(6) + struct.pack('>Q', packed) + bytes(16)
    def vorbis_comments(entries):
        vendor = b'reference libFLAC 1.4.2'
        out = struct.pack('<I', len(vendor)) + vendor + struct.pack('<I', len(entries))
        for e in entries:
            out += struct.pack('<I', len(e)) + e
        return out
    def flac_picture(data):
        mime, desc = b'image/jpeg', b'cover'
        return (struct.pack('>II', 3, len(mime)) + mime + struct.pack('>I', len(desc)) + desc
                + struct.pack('>IIIII', 8, 8, 24, 0, len(data)) + data)
    def own_container(qlgz_body):
        sub = b'qlgz' + struct.pack('>I', len(qlgz_body)) + qlgz_body + (b'\0' if len(qlgz_body) & 1 else b'')
        return b'QLED' + struct.pack('>I', 4 + len(sub)) + sub
    def riff_in_flac(cid, body):
        return b'riff' + cid + struct.pack('<I', len(body)) + body
    def flac_file(blocks):
        out = b'fLaC' + flac_block(0, streaminfo(), not blocks)
        for i, (kind, body) in enumerate(blocks):
            out += flac_block(kind, body, i == len(blocks) - 1)
        return out + b'\xff\xf8\x69\x08\x00\x00\x00' + bytes(16)
    flacs = [
        flac_file([]),
        flac_file([(4, vorbis_comments([b'TITLE=Door', b'DESCRIPTION=Door slam', b'CHAPTER001=00:00:01.000',
                                         b'CHAPTER001NAME=Hit', b'GENRE=Foley'])), (1, bytes(64))]),
        flac_file([(2, own_container(qlgz)), (2, b'iXML' + ixml), (2, b'XMP ' + xmp)]),
        flac_file([(2, riff_in_flac(b'cue ', cue_body([(1, 100)]))), (2, riff_in_flac(b'LIST', adtl_list([(b'labl', 1, b'Hit')], []))),
                   (2, riff_in_flac(b'QLED', qled))]),
        flac_file([(6, flac_picture(jpeg)), (4, vorbis_comments([b'ARTIST=Foley Co']))]),
    ]
    write('flac_metadata', flacs, [0, 1, 2, 3])

    # --- MP3: silent MPEG-1 Layer III frames (as Mp3FileBuilder.h writes them) behind a tag ------
    frames = (b'\xff\xfb\x90\x00' + bytes(413)) * 4
    mp3s = [frames, sample_id3(3) + frames, sample_id3(4) + frames, sample_id3(3, qled) + frames,
            id3_tag([id3_text(b'TIT2', b'v2.2 title')], 3) + frames + b'TAG' + b'Door'.ljust(30, b'\0') + bytes(94)]
    # A tag whose header claims more than the program reads of a tag (100 MB): walked frame by
    # frame, its frames within the file handed to TagLib.
    over_bound = id3_tag([id3_text(b'TIT2', b'Door slam', 4), id3_text(b'TPE1', b'Foley Co', 4),
                          id3_frame(b'APIC', b'\x00image/jpeg\x00\x03\x00\xff\xd8\xff\xd9', 4)], 4)
    over_bound = over_bound[:6] + bytes((((100 << 20) >> s) & 0x7f) for s in (21, 14, 7, 0)) + over_bound[10:] + frames
    write('mp3_tags', mp3s + [over_bound], [0, 1, 2, 4])

    # --- write_back: the files above, and damaged ones, as the writers get them ------------------
    # Selector: bits 0-2 the kind (0 WAV, 1 RF64, 2 AIFF, 3 FLAC, 4 MP3), bit 3 the embedder,
    # bit 4 a read-only file.
    def with_riff_size(b):
        return b[:4] + struct.pack('<I', len(b) - 8) + b[8:]
    plain = riff_file([riff_chunk(b'fmt ', pcm_fmt()), riff_chunk(b'LIST', info_list([(b'ISFT', b'Lavf59')])),
                       riff_chunk(b'data', silence(101))])
    rf64 = riff_file([riff_chunk(b'ds64', struct.pack('<QQQI', 0, 202, 101, 0)), riff_chunk(b'fmt ', pcm_fmt()),
                      riff_chunk(b'LIST', info_list([(b'ISFT', b'Lavf59')])), b'data' + b'\xff\xff\xff\xff' + silence(101)],
                     head=b'RF64')
    rf64 = rf64[:4] + b'\xff\xff\xff\xff' + rf64[8:20] + struct.pack('<Q', len(rf64) - 8) + rf64[28:]
    damaged = [
        plain[:-60],                                               # cut short inside the audio
        rf64[:-60],                                                # an RF64 file cut short
        plain[:12 + 8 + 10],                                       # cut inside "fmt "
        plain[:40] + struct.pack('<I', 0x7fffff00) + plain[44:],   # LIST size past the end
        with_riff_size(plain + bytes(10)),                         # trailing zero bytes
        with_riff_size(plain + b'umid' + struct.pack('<I', 3) + b'abc'),   # odd last chunk without its pad byte
        with_riff_size(plain + b'cart' + struct.pack('<I', 1000) + b'ten bytes!'),
    ]
    write_back = [bytes([s]) + w for w in waves + [plain] + damaged for s in (0, 8, 16)]
    write_back += [bytes([s]) + w for w in (rf64, rf64[:-60], waves[11]) for s in (1, 9, 17)]
    write_back += [bytes([s]) + a for a in aiffs for s in (2, 10, 18)]
    write_back += [bytes([s]) + f for f in flacs for s in (3, 11, 19)]
    write_back += [bytes([s]) + m for m in mp3s for s in (4, 12, 20)]
    # Findings of the target itself, as they were found (selector byte first).
    write_back.append(bytes.fromhex(
        '03664c614300000022100010000000000000000bb800f00000100000000000'
        '00000000000000000000000004000086170000007265666572656e636520'
        '6c6962464c414320312e342ecbfa0000000a0000005449544c453d446f6f'
        '72150000004445534352495054494f4e3d446f6f7220736c616d17000000'
        '434841505445523030313d30303a30303a30312e30303012000000434841'
        '505445523030314e414d453d4869740b00000047454e52453d466f6c6579'
        '810000400000000000000000000000000000000000000000000000000000'
        '000000000000000000000000000000000000000000000000000000000000'
        '0000000000000000fff86908000000000000000000000000000000000000'
        '00'))   # a comment block claiming more comments than it holds
    write_back.append(bytes.fromhex(
        '03664c614300000022100010000000000000000bb800f000001000000000'
        '0000000000000000000000000006000121000000030000000a696d616765'
        '2f6a70656700000005636f76657200000008000000080000001800000000'
        '000000f2ffd8ffe100ec45786966000049492a000800000003000f010200'
        '060000009e00000012010300010000000600000025880400010000006800'
        '00000000000000000000000000000000000003009d82050001000000a400'
        '00009a82050001000000ac00000002a0040001000000a00f000000000000'
        '04000100020002000000530000000200050003000000b400000003000200'
        '02000000570000000400050003000000cc0000000000000043616e6f6e00'
        '1c0000000a000000010000000000000033000000010000001e0000000100'
        '00000000000001000000000000000100000007000000010000001e000000'
        '01000000ffd984000032170000007265666572656e6365206c6962464c41'
        '4320312e342e320100000000000000000000000000000000000000000000'
        '00000000000000000000000000000000000000000000000000000000000f'
        '0000004152544953543d466f6c657920436ffff869080000000000000000'
        '0000000000000000000000'))   # a picture block longer than what it holds
    write_back.append(bytes.fromhex(
        '0b664c614300000022100010000000000000000bb800f000001000000000'
        '000000000000000000000000000e000121000000030000000a696d616765'
        '2f6a70656700000005636f76657200000008000000080000001800000000'
        '000000f2ffd8ffe100ec45786966000046492a000800000003000f010200'
        '060000009e00000012010300010000000600000025880400010000006800'
        '00000000000000000000000000000000000003009d82050001000000ffd8'
        'ffe100ec45786966000046492a000800000003000f010200060000009e00'
        '000012010300010000000600000025880400010000006800000000000000'
        '00000000000000000000000003009d82050001000000a40000009a820500'
        '01000000ac00000002a0040001000000a00f000000000000040001000100'
        '00400000000001000000a80000000100000007000000010000001e000000'
        '01000000ffd984000031170000007265666572656e6365206c6962466c41'
        '4320312e342e32010000000f0000004152544953543c215b43444154415b'
        '3d466f6c657920436ffff869080000000000000000000000000000000000'
        '0000'))   # a comment past the end of its block
    write_back.append(bytes.fromhex(
        '0b664c614300000022100010000000000000000bb800f000001000000000'
        '0000000000000000000000000004000086170000007265666572656e6365'
        '206c6962464c414320312e342e32050000000a0800005449544c453d446f'
        '6f72150000004445534352495054494f4e3d446f6f7220736c616d170000'
        '00434841505445523030313d30303a30303a30312e303030120000004348'
        '41505445523030314e414d453d4869740b00000047454e52453d466f6c65'
        '798100004000000000000000000000000000000000000000000000000000'
        '000000000000000000000000000000000000000000000000000000000000'
        '000000000000000000fff869080000000000000000000000000000000000'
        '0000'))   # a comment block claiming more comments than it holds, embedded
    write_back.append(bytes.fromhex(
        '0b664c614300000022100010000000000000000bb800f000001000000000'
        '000000000000000000000000b004000086170000007265666572653b6365'
        '206c6962464c414320312e342e32050000000a0000005449544c453d446f'
        '6f72150000004445534352495054494f4e3d446f6f7220736c616d170000'
        '0043484150b445523030313d30303a30303a30312e303030120000004348'
        '41505445523030314e414d453d4869740b00000047454e52453d466f6c65'
        '79810000400000000000000000002f6465762f73686d2f716c2d66757a7a'
        '2d7772697465000000000d00000000000000000000000000000000000000'
        '000000000000000000fff8690800000000000000000000ffffffffffffff'
        'ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff'
        'ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff'
        'ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff'
        'ffffffffffffffffffffffffffffffffffffffffff0000000000000a0000'))   # a comment named with a byte past ASCII, embedded
    write_back.append(bytes.fromhex(
        '03664c614300000022100010000000000000000bb800f000001000000000'
        '0000000000000000000000000004000086170000007265666572656e6365'
        '206c6962464c414320312e342e32050000000a0000005449544c453d446f'
        '6f7215000000444553432a495054494f4e3d446f6f7220736c616d170000'
        '00434841505445523030313d30303a30303a30312e303030120000004348'
        '41505445523030314e414d453d4869740b00000047454e52453d466f6c65'
        '798100004000000000000000000000000000000000000000000000000000'
        '000000000000000000000000000000000000000000000000000000000000'
        '000000000000000000fff869080000000000000000000000000000000000'
        '0000'))   # a comment named with a character no XML name holds
    write('write_back', write_back)

    # --- AAF: the export of a stereo sound, and the file form spelled out by hand --------------
    def aaf_text(s): return s.encode() + b'\0'
    def aaf_model(mobs, essences):
        out = b'QLAAFMDL' + struct.pack('<i', 1) + struct.pack('<i', len(mobs))
        for kind, name, comments, slots in mobs:
            out += struct.pack('<i', kind) + aaf_text(name) + struct.pack('<i', len(comments))
            for cname, value in comments:
                v = value.encode('utf-16-le')
                out += aaf_text(cname) + struct.pack('<i', len(v)) + v
            out += struct.pack('<i', len(slots))
            for slot, physical, sname, sound, essence in slots:
                out += struct.pack('<ii', slot, physical) + aaf_text(sname) + bytes([sound]) + struct.pack('<i', essence)
        out += struct.pack('<i', len(essences))
        for num, den, bits, channels, samples, data in essences:
            out += struct.pack('<iiiiqq', num, den, bits, channels, samples, len(data)) + data
        return out
    write('aaf_file', [pieces['edit.aaf'], pieces['edit.aaf'][:60],
                       aaf_model([(1, 'Door', [('Description', 'Door slam')], [(1, 1, 'Audio Slot', 1, 0)])],
                                 [(48000, 1, 16, 1, 16, bytes(32))])])

# --- REX: the stand-in library's layout ("QLRX", channels, rate, slices, tempo, length, depth,
# per slice position, frames and level, then the creator name and free text), as RexLoopTest writes it
def rex_loop(channels, rate, tempo, length, slices, name=b'Loop maker', text=b'free text'):
    out = b'QLRX' + struct.pack('<6i', channels, rate, len(slices), tempo, length, 24)
    for position, frames, level in slices:
        out += struct.pack('<iif', position, frames, level)
    return out + name + b'\0' + text + b'\0'
rex = [rex_loop(2, 44100, 120000, 61440, [(0, 100, 0.5)]),
       rex_loop(1, 48000, 90000, 30720, [(0, 50, 0.25), (15360, 60, -0.5), (25600, 10, 1.0)], b'', b''),
       rex_loop(2, 22050, 0, 0, []), b'QLRX' + bytes(24)]
write('rex_loop', rex, [0, 2, 3])

# --- yajl: the JSON texts of the JSON tests, a commented one and one whose handler raises ------
texts = [s for s in literals('foundation/formats/QLJSONTest.cpp', 'scripting/modules/LuaYajlTests.cpp') if s[:1] in (b'{', b'[', b'"') or s[:1].isdigit()]
texts += [b'/* c */ {"a": [1, 2.5e3, -0, true, null], // line\n "b": {"c": "\\u00e9\\ud83d\\ude00"}}',
          b'["x", "boom", {"k": "boom"}]', b'{"deep": [[[[[[{"x": [1]}]]]]]]}', b'"\xc3\xa9 ok"', b'12345678901234567890']
write('lua_yajl', texts, [0, 1, 2 | 1, 4, 8 | 1, 0xf8 | 1])

# --- the embed hooks' iXML reader: the transfer test's production iXML, broken and deep ones -----
ixml = [b''.join(s for s in literals('transfer/conversion/ShippedTransferEmbedTests.cpp') if s.startswith((b'<', b'"<')) or b'</' in s)]
ixml += [b'<BWFXML><PROJECT>P &amp; Q &#233; &#x1F600;</PROJECT><NOTE><![CDATA[a<b&c]]></NOTE><!-- c --><TAKE/></BWFXML>',
         b'<BWFXML>' + b'<A>' * 40 + b'x' + b'</A>' * 40 + b'</BWFXML>', b'<BWFXML><SCENE>1', b'<!-- open', b'<a' * 50]
fmt = struct.pack('<HHIIHH', 1, 1, 48000, 96000, 2, 16)
whole = [riff_file([riff_chunk(b'fmt ', fmt), riff_chunk(b'data', b'\0\0'), riff_chunk(b'iXML', seed)]) for seed in ixml[:2]]
whole += [riff_file([riff_chunk(b'ds64', struct.pack('<QQQI', 0, 2, 1, 0)), riff_chunk(b'fmt ', fmt), b'data\xff\xff\xff\xff\0\0', riff_chunk(b'iXML', ixml[0])], head=b'RF64')]
write('broadcast_wave', [bytes([1]) + seed for seed in ixml] + [bytes([0]) + w for w in whole])

# --- workflows: documents as the store writes them (one element per action) ----------------
def action(name, settings, bypassed='0'):
    return {'script_name': name, 'bypassed': bypassed, 'actions': settings}
import json
docs = [[action('fuzzaction', {'text': 'Door', 'typed': 'slam', 'mode': 'fast', 'flag': True, 'amount': 3.5})],
        [action('fuzzaction', {'text': 'a'}, '1'), action('Append:Prepend Field', {'text': 'pre'}), {'actions': {}}, action('missing', {})],
        [action('fuzzaction', {'mode': 'nowhere', 'flag': 0, 'amount': 'x'}), action('fuzzaction', [1, 2])],
        {'script_name': 'fuzzaction'}, []]
wkfl = [json.dumps(d, indent=2).encode() for d in docs] + [b'[{"script_name": "fuzzaction", "actions": {"text": "\\u00e9"}}', b'not json']
write('workflow_files', wkfl, [0, 1])

# --- text exports naming the sounds of the text target's folder ----------------------------
sounds = '/dev/shm/ql-fuzz-text-sounds'
exports = [
    'FilePath\tDescription\tCategory\tLyrics\tSource\tShortNote\n%s/door.wav\t"Big ""boom"" here"\tDOORS\tone|two\tCD12/7\twaytoolongforthefield\n' % sounds,
    'Pathname,Filename,Description\n%s/Sub,rain.wav,Rain\n"%s/Sub/Deeper","thunder.wav","Thunder, far"\n' % (sounds, sounds),
    'Filename\tDescription\tCoverArt\ndoor.wav\tDoor\tcover.jpg\nwind.wav\tWind\t\nmissing.wav\tGone\t\n',
    'FilePath\tDescription\nC:\\Sounds\\door.wav\tWindows path\nDrive:Sounds:door.wav\tHFS path\n/nowhere/x.wav\tMissing\n',
    'RecID\tFilename\tDescription\tNotes\n1\tdoor.wav\tRemerged\tnote\n2\twind renamed.wav\tRenamed\t\n3\t..\tRefused name\t\nx\tbad.wav\tNot an id\t\n-4\tneg.wav\t\t\n',
    'RecID,Description,Category\n"1","Quoted id","A"\n2,,B\n',
    'Description\tUnknownField\nno file column\tvalue\n',
]
texts = [e.encode() for e in exports]
texts.append(b'\xff\xfe' + exports[0].encode('utf-16-le'))
texts.append(b'\xef\xbb\xbf' + exports[4].encode())
# Selector: bit 0 the remerge, bits 1-2 the extension (.txt .csv .mden .tab).
write('text_imports', [bytes([s]) + t for t in texts for s in (0, 1)] + [bytes([2]) + texts[1], bytes([3]) + texts[5], bytes([4]) + b'not enciphered'])

# --- iTunes libraries whose playlists name the sounds of the iTunes target's folder --------
sounds = 'file://localhost/dev/shm/ql-fuzz-itunes-sounds'
def itunes_track(tid, location, genre='Foley'):
    return ('<key>%d</key><dict><key>Track ID</key><integer>%d</integer><key>Name</key><string>Title %d</string>'
            '<key>Artist</key><string>Crew</string><key>Genre</key><string>%s</string><key>Album</key><string>Disc</string>'
            '<key>BPM</key><integer>120</integer><key>Year</key><integer>1999</integer><key>Comments</key><string>c</string>'
            '<key>Album Rating</key><integer>60</integer><key>Location</key><string>%s</string></dict>' % (tid, tid, tid, genre, location))
def itunes_playlist(pid, name, tracks):
    items = ''.join('<dict><key>Track ID</key><integer>%d</integer></dict>' % t for t in tracks)
    return ('<dict><key>Name</key><string>%s</string><key>Playlist ID</key><integer>%d</integer>'
            '<key>Playlist Items</key><array>%s</array></dict>' % (name, pid, items))
def itunes_library(tracks, playlists):
    return ('<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>Tracks</key><dict>%s</dict>'
            '<key>Playlists</key><array>%s</array></dict></plist>' % (''.join(tracks), ''.join(playlists))).encode()
libraries = [
    itunes_library([itunes_track(1, sounds + '/door.wav'), itunes_track(2, sounds + '/Sub/rain%20drops.wav', ''),
                    itunes_track(3, sounds + '/gone.wav', 'X')],
                   [itunes_playlist(7, 'Doors', [1, 2, 3]), itunes_playlist(8, 'Empty', [])]),
    itunes_library([itunes_track(1, 'file://server/share/door.wav'), itunes_track(2, 'file://localhost/C:/Users/me/door.wav'),
                    itunes_track(3, 'http://example.com/door.wav'), itunes_track(4, sounds + '/Sub/Deeper/thunder.wav')],
                   [itunes_playlist(1, 'Hosts', [1, 2, 3, 4])]),
]
write('itunes_import', libraries)

# --- Pro Tools session files and Pyramix pipe streams --------------------------------------
def pt_session(xor_type=1, xor_value=0, big=False, version=10, rate=48000, headers=1, version_kind=3):
    order = '>' if big else '<'
    data = bytearray(31)
    data[0] = 3
    data[17] = 1 if big else 0
    data[18], data[19] = xor_type, xor_value
    def block(size, content): return b'Z' + struct.pack(order + 'HIH', 0, size, content)
    if version_kind == 3:
        product = b'Pro Tools'
        data += block(15 + len(product), 3) + b'\0' + struct.pack(order + 'I', len(product)) + product \
                + struct.pack(order + 'II', 0, version)
    else:
        data += block(24, 0x2067) + bytes(18) + struct.pack(order + 'I', version - 2)
    for _ in range(headers):
        at = len(data)
        data += block(10, 0x1028) + bytes(8)
        data[at + 11:at + 15] = struct.pack(order + 'I', rate)
        if big: data[at + 10] = 3
        else: data[at + 9], data[at + 10] = 3, 24
    multiplier = 53 if xor_type == 1 else 11
    step = next((i for i in range(256) if (i * multiplier) & 0xff == xor_value), 0)
    if xor_type == 5: step = (256 - step) & 0xff
    for n in range(20, len(data)):
        data[n] ^= (((n & 0xff) if xor_type == 1 else ((n >> 12) & 0xff)) * step) & 0xff
    return bytes(data)
write('pt_session', [pt_session(), pt_session(1, 53), pt_session(5, 11), pt_session(1, 7, True),
                     pt_session(version_kind=0x2067, version=12), pt_session(rate=32000), pt_session(headers=0),
                     pt_session(headers=2), pt_session()[:40]])

def pipe_message(payload): return struct.pack('<I', len(payload)) + payload
write('pyramix_pipe', [pipe_message(b'hello'), pipe_message(b'') + pipe_message(b'x'),
                       pipe_message(bytes(5000)) + pipe_message(b'ab'), struct.pack('<I', 100) + b'short',
                       struct.pack('<I', 0xffffffff), pipe_message(struct.pack('<III', 12, 6, 1))])

# --- audition, overviews and artwork ----------------------------------------------------------
import subprocess, tempfile

def ogg_crc(page):
    """The CRC of an Ogg page (polynomial 0x04c11db7, not reflected, no initial or final xor)."""
    crc = 0
    for byte in page:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04c11db7 if crc & 0x80000000 else crc << 1) & 0xffffffff
    return crc

def ogg_with_fixed_serial(stream, serial=0x5eed):
    """The stream with every page's serial number set to one value and its CRC made again: the
    encoders draw a serial at random, so their streams differ from run to run otherwise."""
    out, at = bytearray(), 0
    while at + 27 <= len(stream) and stream[at:at + 4] == b'OggS':
        count = stream[at + 26]
        length = 27 + count + sum(stream[at + 27:at + 27 + count])
        page = bytearray(stream[at:at + length])
        page[14:18] = struct.pack('<I', serial)
        page[22:26] = bytes(4)
        page[22:26] = struct.pack('<I', ogg_crc(page))
        out += page
        at += length
    return bytes(out + stream[at:])

def made_by(command, suffix):
    """A small file an outside encoder makes (sox, lame, ffmpeg); None when the tool is missing.
    Every run makes the same bytes: sox runs repeatable (-R: a fixed time stamp in the AIFF
    comment and a fixed seed for its dither) and an Ogg stream gets a fixed serial number."""
    if command[0] == 'sox':
        command = ['sox', '-R'] + command[1:]
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, 'out' + suffix)
        try:
            subprocess.run([c.replace('{out}', out) for c in command], check=True, capture_output=True)
            made = open(out, 'rb').read()
            return ogg_with_fixed_serial(made) if suffix == '.ogg' else made
        except (OSError, subprocess.CalledProcessError):
            return None

def from_corpus(target, count):
    folder = os.path.join(corpus, target)
    names = sorted(n for n in os.listdir(folder) if n.startswith('seed-'))[:count]
    return [open(os.path.join(folder, n), 'rb').read()[1:] for n in names]

# Selector: bits 0-2 the extension (wav, aif, flac, ogg, mp3, none), bit 3 a seek, bits 4-5 the read size.
sounds = {
    0: [riff_file([riff_chunk(b'fmt ', pcm_fmt(2, 44100, 16)), riff_chunk(b'data', silence(200, 2))]),
        riff_file([riff_chunk(b'fmt ', pcm_fmt(1, 48000, 24)), riff_chunk(b'data', bytes(300))])],
    1: [made_by(['sox', '-n', '-r', '8000', '-c', '1', '-b', '16', '{out}', 'synth', '0.02', 'sine', '440'], '.aif')],
    2: [made_by(['sox', '-n', '-r', '8000', '-c', '2', '{out}', 'synth', '0.05', 'sine', '440'], '.flac')],
    3: [made_by(['sox', '-n', '-r', '8000', '-c', '1', '{out}', 'synth', '0.05', 'sine', '440'], '.ogg'),
        made_by(['sox', '-n', '-r', '22050', '-c', '2', '{out}', 'synth', '0.05', 'sine', '440'], '.ogg')],
    4: [made_by(['sox', '-n', '-r', '8000', '-c', '1', '-C', '8', '{out}', 'synth', '0.1', 'sine', '440'], '.mp3')],
}
sounds[5] = sounds[0][:1] + sounds[3][:1]
audition = []
for kind, files in sounds.items():
    for f in files:
        if f is not None:
            audition += [bytes([kind | extra]) + f for extra in (0, 8, 0x18)]
audition += [bytes([0]) + s for s in from_corpus('riff_chunks', 8)]
write('audition_decoders', audition)

# FLAC streams for the FLAC reader: sox's (libFLAC's) encodings, one whose STREAMINFO gives no
# length (counted at open), one cut short of the length it gives.
def flac_without_length(stream):
    """total_samples (the low nibble of byte 21 and bytes 22-25: STREAMINFO is the first block) set to 0."""
    out = bytearray(stream)
    out[21] &= 0xf0
    out[22:26] = bytes(4)
    return bytes(out)

flacs = [f for f in [made_by(['sox', '-n', '-r', '8000', '-c', '2', '{out}', 'synth', '0.05', 'sine', '440'], '.flac'),
                     made_by(['sox', '-n', '-r', '44100', '-c', '1', '-b', '24', '{out}', 'synth', '0.03', 'sine', '997'], '.flac')]
         if f is not None]
if flacs:
    flacs += [flac_without_length(flacs[0]), flacs[0][:len(flacs[0]) * 2 // 3]]
write('flac_decoding', flacs, [0, 0x41, 0x81])

# Ogg Vorbis streams for the Ogg Vorbis reader: ffmpeg's (libvorbis's) encodings, one with pages
# missing from its middle, one cut short of the length its last page gives.
def ogg_without_middle_pages(stream):
    pages, at = [], 0
    while at + 27 <= len(stream) and stream[at:at + 4] == b'OggS':
        count = stream[at + 26]
        length = 27 + count + sum(stream[at + 27:at + 27 + count])
        pages.append(stream[at:at + length])
        at += length
    return b''.join(pages[:len(pages) * 2 // 5] + pages[len(pages) * 3 // 5:])

oggs = [f for f in [made_by(['ffmpeg', '-nostdin', '-v', 'error', '-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=8000:duration=0.5',
                             '-ac', '2', '-c:a', 'libvorbis', '-page_duration', '20000', '{out}'], '.ogg'),
                    made_by(['ffmpeg', '-nostdin', '-v', 'error', '-f', 'lavfi', '-i', 'sine=frequency=997:sample_rate=44100:duration=0.1',
                             '-c:a', 'libvorbis', '{out}'], '.ogg')]
        if f is not None]
if oggs:
    oggs += [ogg_without_middle_pages(oggs[0]), oggs[0][:len(oggs[0]) * 2 // 3]]
write('ogg_decoding', oggs, [0, 0x41, 0x81])

def wave_data(channels, compressed=True, path=b'/sounds/door.wav'):
    """A WaveData as QLWaveformArchiver writes it: the file path (1) and one ChannelData (2) per
    channel: index (1), data (2, a zlib stream when compressed), compressed (3)."""
    out = pb_field(1, path)
    for i, body in enumerate(channels):
        data = zlib.compress(body) if compressed else body
        out += pb_field(2, pb_field(1, i) + pb_field(2, data) + pb_field(3, 1 if compressed else 0))
    return out

peaks = bytes([100, 156, 90, 166, 20, 236] * 40)
write('waveform_archive', [wave_data([peaks]), wave_data([peaks, peaks[::-1]]), wave_data([peaks], False),
                           wave_data([b'']), wave_data([peaks])[:40], wave_data([peaks, b'', peaks])])

def tiny_png():
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
    rows = b''.join(b'\0' + bytes([x * 60, 255 - x * 60, 128]) * 4 for x in range(4))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 4, 4, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))

pictures = [tiny_png(), exif_jpeg()[0], exif_jpeg(False, False)[0],
            made_by(['convert', '-size', '3x2', 'xc:red', '{out}'], '.gif'),
            made_by(['convert', '-size', '5x3', 'xc:blue', '{out}'], '.bmp'),
            made_by(['convert', '-size', '2x2', 'xc:green', '{out}'], '.tif')]
write('picture_codec', [p for p in pictures if p is not None], [0, 1, 2, 7])

# --- MySQL rows and permission documents -------------------------------------------------------
def mysql_result(columns, rows):
    """mysql_rows input: per column (type index, binary flag, name), then each row's values
    (a length byte, 255 for NULL)."""
    out = b''
    for type_index, binary, name in columns:
        out += bytes([type_index, binary, len(name)]) + name
    for row in rows:
        for value in row:
            out += b'\xff' if value is None else bytes([len(value)]) + value
    return bytes([len(columns) - 1]) + out

# Type indices as mysql_rows lists them: 0 DECIMAL, 3 LONG, 5 DOUBLE, 7 TIMESTAMP, 8 LONGLONG,
# 10 DATE, 12 DATETIME, 13 YEAR, 23 BLOB, 24 VAR_STRING.
write('mysql_rows', [
    mysql_result([(3, 0, b'recid'), (24, 0, b'Description'), (12, 0, b'EntryDate'), (23, 1, b'Picture')],
                 [[b'1', b'Door slam', b'2024-03-01 10:00:00', b'\x89PNG'], [b'2', None, b'0000-00-00 00:00:00', None]]),
    mysql_result([(7, 0, b'stamp'), (7, 0, b'old'), (10, 0, b'day'), (13, 0, b'year')],
                 [[b'2024-03-01 10:00:00', b'20240301100000', b'2024-03-01', b'2024']]),
    mysql_result([(8, 0, b'big'), (5, 0, b'gain'), (0, 0, b'dec'), (23, 0, b'notes')],
                 [[b'0x7fffffffffffffff', b'-1e308', b'12.50', b'caf\xc3\xa9'], [b'-9', b'nan', b'', b'\xff\xfe']]),
])

write('user_perms', [
    b'editors\n<doc><dbName>sounds<groupName>editors<permissions><scanSounds>true</scanSounds><edit>yes</edit>'
    b'</permissions></groupName></dbName><dbName>nowhere_db<groupName>x<permissions><edit>true</edit></permissions></groupName></dbName></doc>',
    b'editors,viewers\n<doc><dbName>Sounds<groupName>editors<permissions><editRecords>true</editRecords><scanSounds>no</scanSounds>'
    b'</permissions></groupName><groupName>viewers<permissions><transfer>true</transfer></permissions></groupName></dbName></doc>',
    b'\n<doc><dbName>unclosed', b'x\n'], [0, 1, 2])

# --- library files ----------------------------------------------------------------------------
import sqlite3

def library_file(build):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, 'library.sqlite')
        db = sqlite3.connect(path)
        db.execute('PRAGMA page_size = 512')
        build(db)
        db.commit()
        db.close()
        return open(path, 'rb').read()

def own_library(db):
    db.execute('CREATE TABLE `#schema` (`schema` TEXT NOT NULL default \'\',`version` INTEGER)')
    db.execute("INSERT INTO `#schema` VALUES ('', 1)")
    db.execute('CREATE TABLE `identity` (`_UMID` TEXT)')
    db.execute("INSERT INTO identity VALUES ('5f2b9c1e0d8a4b7e9c3f6a1d2e4b8c7a')")
    db.execute('CREATE TABLE Vorlanmetadata (recid INTEGER PRIMARY KEY, Filename TEXT, Pathname TEXT, FilePath TEXT, '
               'Description TEXT, Category TEXT, SubCategory TEXT, Duration REAL, SampleRate INTEGER, _PictureLink INTEGER, '
               '_Dirty INTEGER, EntryDate datetime)')
    for i, text in enumerate(['Door slam wood', 'Rain on a tin roof', 'Crowd cheer']):
        db.execute('INSERT INTO Vorlanmetadata VALUES (?,?,?,?,?,?,?,?,?,?,?,?)',
                   (i + 1, 'f%d.wav' % i, '/Lib/f%d.wav' % i, '/Lib', text, 'DOORS', 'WOOD', 1.5, 48000, 0, 0, '2024-03-01 10:00:00'))
    db.execute('CREATE TABLE IF NOT EXISTS `artwork` (`recid` integer primary key,`hash` text,`Picture` blob)')
    db.execute('CREATE TABLE IF NOT EXISTS `#playlists` (`recid` integer primary key AUTOINCREMENT, `playlistName` TEXT)')
    db.execute('CREATE VIRTUAL TABLE VorlanmetadataFTS USING fts4 (Description, Category)')
    db.execute('INSERT INTO VorlanmetadataFTS (docid, Description, Category) SELECT recid, Description, Category FROM Vorlanmetadata')

write('sqlite_library', [library_file(own_library),
                         library_file(lambda db: db.execute('CREATE TABLE Vorlanmetadata (recid INTEGER PRIMARY KEY, Volume TEXT, Track INTEGER)')),
                         library_file(lambda db: db.execute('CREATE TABLE other (a, b)')),
                         b'', b'SQLite format 3\0'], [0, 1, 2])

# --- the HTTP command server's routes -------------------------------------------------------
def http_request(method, path, headers=b'', body=b''):
    head = method + b' ' + path + b' HTTP/1.1\r\nHost: 127.0.0.2:{port}\r\nConnection: close\r\n' + headers
    if body:
        head += b'Content-Length: ' + str(len(body)).encode() + b'\r\n'
    return head + b'\r\n' + body

token = b'Authorization: Bearer {token}\r\n'
write('http_routes', [
    http_request(b'GET', b'/index.html', token), http_request(b'GET', b'/index.html?token={token}'),
    http_request(b'GET', b'/link.txt', token), http_request(b'GET', b'/docs/../../secret.txt', token),
    http_request(b'GET', b'/command/play', token), http_request(b'GET', b'/command/stop', b'Cookie: a=b; qltoken={token}\r\n'),
    http_request(b'GET', b'/meta', token), http_request(b'GET', b'/ucs', token), http_request(b'GET', b'/ucs/DOORS', token),
    http_request(b'GET', b'/image', token), http_request(b'GET', b'/ferrite/1/pad/60', token),
    http_request(b'POST', b'/ae', token, b'{}'),
    http_request(b'POST', b'/ucsassign/DOORS-WOOD', token + b'Origin: http://127.0.0.2:{port}\r\n', b''),
    http_request(b'POST', b'/ucsassign/DOORS-WOOD', token + b'Origin: http://evil.example\r\n'),
    http_request(b'POST', b'/text', token + b'Content-Type: application/x-www-form-urlencoded\r\n', b'text=door+slam'),
    http_request(b'POST', b'/text', token + b'Sec-Fetch-Site: cross-site\r\n', b'text=x'),
    http_request(b'GET', b'/speech/', token), http_request(b'GET', b'/ucsassets/ucscat.html', token),
], [0, 1])

# --- preference files and the search's files -------------------------------------------------
prefs_literals = [s for s in literals('app/preferences/QLApplicationTests.cpp', 'app/preferences/QLPreferenceTreeXmlTests.cpp',
                                      'app/window/MainWindowTests.cpp') if b'<' in s]
properties = (b'<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n'
              b'  <VALUE name="v5Prefs"><v5Prefs httpserver="0" daw="Pro Tools"><screensets><screenset height="24">'
              b'<column field="Description" width="800"/><column field="Category" width="100"/></screenset></screensets>'
              b'<relinkPresets><preset name="a" from="/Volumes/A" to="/media/a"/></relinkPresets></v5Prefs></VALUE>\n'
              b'  <VALUE name="valuePrefs"><valuePrefs language="en"/></VALUE>\n'
              b'  <VALUE name="mainWindowWidth" val="1200"/>\n</PROPERTIES>\n')
keymappings = (b'<?xml version="1.0" encoding="UTF-8"?>\n<KEYMAPPINGS basedOnDefaults="1">\n'
               b'  <MAPPING commandId="1" description="Command 1" key="ctrl + B"/>\n'
               b'  <UNMAPPING commandId="2" description="Command 2" key="ctrl + C"/>\n</KEYMAPPINGS>\n')
metatags = b'[{"Weather": ["Rain", "Wind"]}, {"Doors": []}, 5, {}]'
# Selector: 0 the preferences file, 1 facilityprefs.xml, 2 metatags.json, 3 keymappings.xml.
write('preferences_files', [bytes([0]) + properties, bytes([1]) + properties, bytes([2]) + metatags, bytes([3]) + keymappings]
      + [bytes([0]) + s for s in prefs_literals[:30]] + [bytes([3]) + s for s in prefs_literals if b'MAPPING' in s])

# Selector bit 0: an English table first; bit 1: the text through the line check as well.
translations = [b'"Search" = "Suchen"\n"Stop" = "Halt"\nlanguage: Deutsch\ncountries: de at\n',
                b'"Search"\n"Sea\\"\n"Stop" = \n', b'"\xfa" = "\xc3\xa9"\r\n""\n"\n']
write('translations', [bytes([selector]) + t for t in translations + [s for s in literals('app/startup/JUCETrellisTests.cpp') if s.startswith(b'"') or b'= "' in s] for selector in range(4)])
# Selector bit 0: 0 helpurls.json, 1 a Lua module.
write('start_files', [bytes([0]) + b'{"search": "search.html", "scan": "scanning/index.html"}', bytes([0]) + b'{"a": "\xfa"}',
                      bytes([1]) + b'qlprefs = { sampleRate = 48000, fileType = "wav" }\n', bytes([1]) + b'return {}\n',
                      bytes([1]) + b'local x = ; error', bytes([1]) + b'\x1bLua\x51\x00'])

searches = (b'<?xml version="1.0" encoding="UTF-8"?>\n<searches><search source="Doors" '
            b'data="[{&quot;field&quot;:&quot;Category&quot;,&quot;value&quot;:&quot;DOORS&quot;,&quot;mode&quot;:1}]"/>'
            b'<search source="Empty"/></searches>\n')
write('search_documents', [bytes([0]) + searches, bytes([1]) + metatags, bytes([1]) + b'{"Weather": ["Rain"], "Doors": 3}']
      + [bytes([0]) + s for s in literals('search/QLSavedSearchesTests.cpp') if b'<' in s]
      + [bytes([1]) + s for s in literals('search/metatags/QLMetatagTreeTests.cpp') if b'[' in s or b'{' in s])

# --- replies of the update server and the catalogue service --------------------------------------
def http_reply(status, body, headers=b'', length=True):
    head = b'HTTP/1.1 ' + status + b'\r\nConnection: close\r\n' + headers
    if length:
        head += b'Content-Length: ' + str(len(body)).encode() + b'\r\n'
    return head + b'\r\n' + body

replies = [
    http_reply(b'200 OK', b'{"live": true, "version": "9.1.2", "url": "https://example.com/u", "notes": "n", "prerelease": false}',
               b'Content-Type: application/json\r\n'),
    http_reply(b'200 OK', b'{"version": "1.0.0b3"}'), http_reply(b'404 Not Found', b'<html>no</html>'),
    http_reply(b'200 OK', b'5\r\nhello\r\n0\r\n\r\n', b'Transfer-Encoding: chunked\r\n', False),
    http_reply(b'200 OK', b'short', b'Content-Length: 1000\r\n', False), http_reply(b'302 Found', b'', b'Location: /elsewhere\r\n'),
    http_reply(b'200 OK', bytes(range(256))), b'garbage', b'',
]
write('network_replies', replies, [0, 1, 2, 3])

# --- whole sound files and blobs through the registered WAV and AIFF formats ---------------------
# The shapes that hung the framework's chunk parser, asked it for gigabytes or overflowed its stack,
# each a few dozen bytes, beside plain files of every form.
def hostile_shapes():
    fmt = riff_chunk(b'fmt ', pcm_fmt(2))
    sound = riff_chunk(b'data', silence(4, 2))
    def claiming(cid, size, body=bytes(8)): return cid + struct.pack('<I', size) + body
    def comm(channels=2, frames=4, bits=16):
        return struct.pack('>hIh', channels, frames, bits) + struct.pack('>H', 16383 + 15) + struct.pack('>Q', 48000 << 48)
    def form(cid, body): return riff_chunk(cid, body, True)
    return [
        riff_file([fmt, riff_chunk(b'iXML', b'<a><?x?>t</a>'), sound]),
        riff_file([fmt, sound, riff_chunk(b'axml', b'<a><?x?>t</a>')]),
        riff_file([fmt, riff_chunk(b'iXML', b'<a>' * 5000), sound]),
        riff_file([fmt, sound, claiming(b'LIST', 0x100000, b'adtllabl\x10\0\0\0')]),
        riff_file([fmt, sound, claiming(b'cue ', 0xFFFFFFF0)]),
        riff_file([fmt, sound, claiming(b'smpl', 0xFFFFFFF0)]),
        riff_file([fmt, sound, claiming(b'bext', 0xFFFFFFF0)]),
        riff_file([fmt, claiming(b'data', 0xFFFFFFF0, bytes(4))]),
        riff_file([riff_chunk(b'ds64', struct.pack('<QQQI', 0, 1 << 62, 0, 0)), fmt, b'data\xff\xff\xff\xff' + silence(4, 2)], head=b'RF64'),
        riff_file([riff_chunk(b'fmt ', pcm_fmt(1, 44100, 24)), riff_chunk(b'data', silence(30, 3))]),
        riff_file([form(b'COMM', comm(2, 0x7FFFFFF0)), form(b'SSND', bytes(8) + silence(4, 2))], b'FORM', b'AIFF', True),
        riff_file([form(b'COMM', comm()), form(b'SSND', bytes(8) + silence(4, 2)), form(b'MARK', b'\xff\xff')], b'FORM', b'AIFF', True),
        riff_file([form(b'FVER', struct.pack('>I', 0xA2805140)), form(b'COMM', comm() + b'sowt\0\0'),
                   form(b'SSND', bytes(8) + silence(4, 2))], b'FORM', b'AIFC', True),
        riff_file([form(b'COMM', comm(1, 4, 32) + b'fl32\0\0'), form(b'SSND', bytes(8) + silence(4, 4))], b'FORM', b'AIFC', True),
    ]
shapes = hostile_shapes()
write('pcm_formats', [bytes([s]) + w for w in shapes[:10] for s in (0, 1, 3)] + [bytes([s]) + a for a in shapes[10:] for s in (2, 3)])
# Selector bits 0-1: .wav .aif .flac .mp3; bit 2: the checksum, else the length; bit 3: exact.
write('whole_sound_files', [bytes([s]) + w for w in shapes[:10] for s in (0, 4, 12)] + [bytes([s]) + a for a in shapes[10:] for s in (1, 5, 13)])
# Selector bits 0-1: .wav .aif .mp3 .flac; bit 2: the TagLib reader, else JuceFormatMetadata.
write('framework_format_files', [bytes([s]) + w for w in shapes[:10] for s in (0, 4)] + [bytes([s]) + a for a in shapes[10:] for s in (1, 5)])
# Selector bit 0: a samples-folder file (bits 1-2 .wav .aif .flac .mp3), else a preset store's blob.
write('sample_sources', [bytes([s]) + w for w in shapes[:10] for s in (0, 1)] + [bytes([s]) + a for a in shapes[10:] for s in (0, 3)])

# --- mount tables as /proc/self/mountinfo gives them ---------------------------------------------
mountinfo = [
    b'22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n'
    b'40 22 8:17 / /media/user/SFX\\040Drive rw,nosuid master:2 - exfat /dev/sdb1 rw,uid=1000\n'
    b'41 22 0:45 / /mnt/share rw - cifs //server/share rw\n',
    b'1 2 3:4 / /x rw - - - -\n', b'1 2 a:b / /x rw - ext4 s\n', b'1 2 3:4 / /x\\0 rw x y z\n', b'\\x41\\x4 1234-ABCD\n',
]
write('mount_tables', mountinfo)

# --- a prepared statement's rows: columns (type index, flags, name), then values ------------------
def statement_columns(columns): return b''.join(bytes([t, f, len(n)]) + n for t, f, n in columns)
def statement_value(v): return b'\xff' if v is None else bytes([len(v)]) + v
rows = [
    (2, statement_columns([(3, 0, b'RecID'), (25, 0, b'Filename')])
        + statement_value(struct.pack('<i', 7)) + statement_value(b'door.wav') + statement_value(None) + statement_value(b'wind.wav')),
    (3, statement_columns([(12, 0, b'Date'), (11, 0, b'Time'), (23, 2, b'Picture'), (17, 0, b'Ratio')])
        + statement_value(struct.pack('<IIIIIIII', 2024, 5, 17, 10, 30, 0, 0, 0) + bytes(8)) + statement_value(bytes(40))
        + statement_value(b'\x89PNG') + statement_value(b'12.50')),
    (0, statement_columns([(1, 1, b'Tiny')]) + statement_value(b'\xff') + statement_value(b'\x01')),
]
write('statement_rows', [bytes([s]) + r for s, r in rows])

# The sampler_files inputs of a preset message and a sound stored under each reference it names
# (selector 3): added beside the seeds written above.
def sampler_structured(message, sound): return b'\x03' + struct.pack('<H', len(message)) + message + sound
# A sound is read only with a record of where it came from: its source tree, here the smallest
# ValueTree stream (a type name, no properties, no children).
source_tree = b'SOURCE\x00\x00\x00'
def sound_data(reference, unprocessed=None):
    body = pb_field(1, b'') + pb_field(2, source_tree) + pb_field(10, reference)
    return pb_field(10, body + (pb_field(12, unprocessed) if unprocessed else b''))
one_sound = preset_message(None, None, pb_field(10, pb_field(1, 1) + sound_data(b'1a2b3c')))
two_sounds = preset_message(None, None, pb_field(10, pb_field(1, 1) + sound_data(b'door') + sound_data(b'wind', b'door'))
                            + pb_field(10, pb_field(1, 1) + sound_data(b'door')))
folder = os.path.join(corpus, 'sampler_files')
for n, (message, sound) in enumerate([(one_sound, s) for s in shapes] + [(two_sounds, shapes[9]), (two_sounds, shapes[12])]):
    with open(os.path.join(folder, 'seed-s%02d' % n), 'wb') as f:
        f.write(sampler_structured(message, sound))

# --- the embed hooks' readers: a chunk of each kind (selector 0 iXML, 1 LIST, 2 bext, 3 ID3) -----
embed_ixml = [s for s in literals('scripting/host/LuaEmbedSupportTests.cpp', 'foundation/formats/QLIXMLTest.cpp') if b'<' in s and b'>' in s]
embed_ixml += ixml + [b'<BWFXML><TRACK_LIST>' + b'<TRACK><NAME>T</NAME></TRACK>' * 20 + b'<track><NAME>t</NAME></track></TRACK_LIST></BWFXML>']
embed_lists = [info_list([(b'INAM', b'Door'), (b'ICMT', b'caf\xe9'), (b'IART', b'Foley Co')]),
               b'INFOINAM\x0a\0\0\0word\0\0\0\0\0\0', b'INFOINAM\xff\xff\xff\x7fword', b'INFOINAM\0\0\0\0', b'adtlINAM', b'INF']
embed_bexts = [bext_body(), bext_body(b'x' * 256, b''), bext_body(b'caf\xc3\xa9', b'\xff' * 10), bytes(10)]
write('embed_hooks', [bytes([0]) + s for s in embed_ixml] + [bytes([1]) + s for s in embed_lists]
      + [bytes([2]) + s for s in embed_bexts] + [bytes([3]) + sample_id3(3), bytes([3]) + sample_id3(4), bytes([3]) + b'ID3\3\0\0\0\0\0\0'])

# --- monitor matrices: the tests' texts, the identity as the program writes it, long sets -------------
def matrix_text(legs, reverse=0):
    return ('<?xml version="1.0" encoding="UTF-8"?><monitormatrix reverse="%d">' % reverse + ''.join(
        '<element leg="%d" muted="%d" volume="%s">%s</element>' % leg for leg in legs) + '</monitormatrix>').encode()
identity = [(n, 0, '1', '%x' % (1 << n)) for n in range(25)]
write('monitor_matrix', [s for s in literals('foundation/audio/QLMonitorMatrixSettingsTest.cpp', 'search/overview/LegPickerTests.cpp',
                                              'scripting/host/LuaEmbedSupportTests.cpp') if b'monitormatrix' in s]
      + [matrix_text(identity), matrix_text([(0, 1, '0.5', '3'), (3, 0, 'nan', 'ff'), (7, 0, '1e39', 'f' * 300)], 1),
         matrix_text([(24, 0, '-0.25', '1' + '0' * 600), (25, 0, '1', '1'), (-1, 0, '1', '1')])])

# --- library order files as an export writes them (CR) and as editors leave them -------------------
write('library_weighting_list', [s for s in literals('widgets/pickers/QLPickersTests.cpp') if b'\r' in s or b'\n' in s]
      + [b'Foley\rBo\xc3\xaete\rAmbience\rMusic', b'music\r\n\r\nFOLEY\r\nNowhere\r\n', b'"Quoted"\r"a\rb"\r\r\r\rDrones\n',
         b'\xef\xbb\xbfFoley\n\xff\xfe\n', b''])

# --- what the Wwise authoring API answers (selector bit 0: the probe, else the import) --------------
wwise = [http_reply(b'200 OK', b'{"apiVersion": 1}', b'Content-Type: application/json\r\n'),
         http_reply(b'200 OK', b'{"apiVersion": 1e300, "version": {"displayName": "v2023.1"}}'),
         http_reply(b'200 OK', b'{"apiVersion": "3"}'), http_reply(b'200 OK', b'[{"apiVersion": 2}]'),
         http_reply(b'200 OK', b'not json'), http_reply(b'200 OK', b'{}'),
         http_reply(b'500 Internal Server Error', b'{"uri": "ak.wwise.core.audio.import", "message": "failed"}'),
         http_reply(b'404 Not Found', b''), http_reply(b'200 OK', b'5\r\nhello\r\n0\r\n\r\n', b'Transfer-Encoding: chunked\r\n', False),
         http_reply(b'200 OK', b'{"apiV', b'Content-Length: 1000\r\n', False), b'garbage', b'']
write('wwise_answers', wwise, [0, 1])

# --- the sampler's key mappings file as the page writes it, edited and damaged ------------------------
def page_mappings(entries, based=0):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n\n<KEYMAPPINGS basedOnDefaults="%d">\n' % based + ''.join(
        '  <%s commandId="%s" description="%s" key="%s"/>\n' % entry for entry in entries) + '</KEYMAPPINGS>\n').encode()
write('key_commands', [keymappings] + [s for s in literals('sampler/pages/main/QLFerriteMainPageCommandsTests.cpp') if b'KEYMAPPINGS' in s]
      + [page_mappings([('MAPPING', '4001', 'Play', 'ctrl + P'), ('MAPPING', '4005', 'Load', 'shift + ctrl + alt + F1'),
                        ('MAPPING', '4010', 'Slot', 'spacebar'), ('MAPPING', '4010', 'Slot', '#10000')]),
         page_mappings([('UNMAPPING', '4002', 'Stop', 'ctrl + S'), ('MAPPING', 'zz', 'x', ''), ('OTHER', '4003', '', 'a')], 1),
         b'<KEYMAPPINGS basedOnDefaults="0"/>', b'<KEYMAPPINGS broken', b'<OTHER/>'])

# --- the scan crash marker: a library's id, a zero byte, the paths being read ----------------------
write('scan_crash_marker', [b'1234-ABCD\0', b'1234-ABCD\0/sfx/Doors/slam one.wav\n/sfx/Rain/drops.wav\n\n\n',
                            b'5f2b9c1e-0d8a-4b7e\0/sfx/caf\xc3\xa9.wav\n\xff\xfe.wav\n', b'no zero byte', b'\0\n', b''])

# --- the catalogue's saved log-ins: an address, a tab, the enciphered password ----------------------
write('saved_logins', [b'https://fuzz.example\tAAAAAAAAAAA=\n\tQUJDREVGR0g=\n',
                       b'https://a.example\tAAAAAAAAAAAAAAAAAAAAAA==\r\nhttps://a.example\tAAAA\r\nno tab here\n',
                       b'\t\n\n\t\t\n', b'https://caf\xc3\xa9.example\t' + base64.b64encode(bytes(range(48))) + b'\n', b''])

# --- the side stores: whole files as the program makes them, and rows (selector modulo 4) ---------
def snapshots_store(db):
    db.execute('CREATE TABLE `snapshots` (`id` INTEGER PRIMARY KEY, `db_id` TEXT, `search_field` TEXT, `updated_at` DATETIME, `ids` BLOB, `facets` TEXT)')
    db.execute('CREATE UNIQUE INDEX `dbidindex` on `snapshots` (db_id)')
    db.execute('CREATE INDEX `updatedindex` on `snapshots` (updated_at)')
    db.execute("CREATE TABLE `schema` (`schema` TEXT NOT NULL default '',`version` INTEGER)")
    db.execute("INSERT INTO `schema` VALUES ('QLHQ+', 1)")
    bits = (1 << 3 | 1 << 17 | 1 << 1000).to_bytes(126, 'little')
    # A fixed time that no run's 14-day expiry reaches (the row stays) and every run writes alike.
    db.execute("INSERT INTO snapshots (db_id, search_field, updated_at, ids, facets) VALUES (?, ?, '9999-12-31 23:59:59', ?, ?)",
               ('fuzz-library', 'door', zlib.compress(bits), '{"filters": []}'))
    db.execute("INSERT INTO snapshots (db_id, search_field, updated_at, ids) VALUES ('old', 'x', '2001-01-01 00:00:00', x'00')")
def options_store(db):
    db.execute("CREATE TABLE `schema` (`schema` TEXT NOT NULL default '',`version` INTEGER)")
    db.execute("INSERT INTO `schema` VALUES ('QLHQ+', 0)")
    db.execute('CREATE TABLE `Mark_Sounds` (`id` integer primary key)')
    db.execute('CREATE TABLE `Play_Sounds` (`id` integer primary key, `playStamp` integer)')
    db.executemany('INSERT INTO `Mark_Sounds` VALUES (?)', [(1,), (5,), (1 << 40,)])
    db.executemany('INSERT INTO `Play_Sounds` VALUES (?, ?)', [(7, 1700000000000), (2, 'late'), (-3, None)])
    db.execute('CREATE TABLE `Mark_With ``tick` (`id` integer primary key)')
def option_row(kind, value): return bytes([kind]) + struct.pack('<q', value)
write('side_stores', [bytes([0]) + library_file(snapshots_store), bytes([1]) + library_file(options_store), b'\0', b'\1SQLite format 3\0',
                      b'\2door\0' + zlib.compress((1 << 5 | 1 << 100).to_bytes(13, 'little')), b'\6door\0abc', b'\x0adoor\0\1\2',
                      b'\x0e\0', b'\2\0' + zlib.compress(bytes(100000)),
                      b'\3' + option_row(0, 5) + option_row(1, 7) + option_row(1 | 4 | 16, 9) + option_row(2, 1 << 40) + option_row(6, -1)])
