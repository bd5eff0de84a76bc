"""Lists the streams of a compound file with xlrd's own reader, as JSON: name -> [size, sha1]."""
import hashlib, json, sys

from xlrd import compdoc

raw = open(sys.argv[1], 'rb').read()
out = {}
for d in compdoc.CompDoc(raw).dirlist:
    if d.etype == 2:
        data = compdoc.CompDoc(raw).get_named_stream(d.name) or b''
        out[d.name] = [len(data), hashlib.sha1(data).hexdigest()]
json.dump(out, sys.stdout, ensure_ascii=False)
