#!/usr/bin/env bash
# Regenerates the presentations of the MS presentation scoring tests with LibreOffice Impress (the tests use
# the committed files). before: one slide with a title; step1: the title reworded and a rectangle added;
# step2: step 1 and a slide transition (the full answer); half: only the title reworded; other_slide: step 1's
# title and rectangle on a new second slide instead. Needs: soffice (libreoffice-impress).
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

head='<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
  xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
  xmlns:smil="urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0"
  xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:automatic-styles>
  <style:style style:name="dp1" style:family="drawing-page">
   <style:drawing-page-properties presentation:transition-type="automatic" smil:type="barWipe"
     smil:subtype="leftToRight" presentation:transition-speed="fast"/>
  </style:style>
 </office:automatic-styles>
 <office:body><office:presentation>'
tail=' </office:presentation></office:body>
</office:document>'

title() { echo "<draw:frame draw:name=\"Title\" svg:x=\"2cm\" svg:y=\"1cm\" svg:width=\"20cm\" svg:height=\"3cm\"><draw:text-box><text:p>$1</text:p></draw:text-box></draw:frame>"; }
box='<draw:custom-shape draw:name="Box" svg:x="3cm" svg:y="6cm" svg:width="6cm" svg:height="4cm"><draw:enhanced-geometry draw:type="rectangle"/></draw:custom-shape>'
page() { echo "<draw:page draw:name=\"$1\" $2>$3</draw:page>"; }

write() { printf '%s\n%s\n%s\n' "$head" "$2" "$tail" > "$work/$1.fodp"; }
write before "$(page One '' "$(title '年度总结')")"
write step1 "$(page One '' "$(title '年度总结报告')$box")"
write step2 "$(page One 'draw:style-name="dp1"' "$(title '年度总结报告')$box")"
write half "$(page One '' "$(title '年度总结报告')")"
write other_slide "$(page One '' "$(title '年度总结')")$(page Two '' "$(title '年度总结报告')$box")"

profile="file://$work/profile"
for name in before step1 step2 half other_slide; do
    soffice "-env:UserInstallation=$profile" --headless --convert-to pptx --outdir "$work" "$work/$name.fodp" >/dev/null
    cp "$work/$name.pptx" "$name.pptx"
done
echo "wrote the presentations into $(pwd)"
