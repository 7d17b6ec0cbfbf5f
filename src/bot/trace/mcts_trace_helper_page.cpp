// The web page of a captured search tree: a fixed page around the tree's JSON text that draws it as a
// collapsible top-down tree with D3. Every text of the tree reaches the page as data (set with text(),
// never parsed as markup), and the JSON itself is escaped so that it cannot close its script element.
#include "bot/trace/mcts_trace_helper.h"

namespace kelvo_ai {

namespace {

// GenerateHtmlTemplate joins three pieces: this head with the styles and controls, the escaped
// JSON, and the script that draws it. The head ends in the middle of a JavaScript assignment and
// PageSuffix starts with the semicolon that completes it, so the JSON must form exactly one
// expression. No state is kept between calls. The drawing happens in the browser, which loads D3
// when the page is opened.
const char* const PagePrefix = R"PAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>MCTS Tree Visualization</title>
<style>
  :root {
    --root-color: #f2c94c;
    --move-color: #27ae60;
    --normal-color: #7f8c8d;
    --end-of-trick-color: #e74c3c;
    --singing-color: #9b59b6;
    --suit-O: #d4a017;
    --suit-C: #e67e22;
    --suit-E: #5d6d7e;
    --suit-B: #2e86c1;
  }
  body { margin: 0; font-family: sans-serif; background: #fafafa; color: #222; }
  header { padding: 10px 16px; background: #fff; border-bottom: 1px solid #ddd; }
  header h1 { margin: 0 0 4px 0; font-size: 18px; }
  #tree-info { font-size: 13px; color: #555; margin-bottom: 6px; }
  button { margin-right: 6px; }
  #tree { width: 100vw; height: calc(100vh - 90px); }
  .link { fill: none; stroke: #bbb; stroke-width: 1.5px; }
  .node circle { stroke: #333; stroke-width: 1px; cursor: pointer; }
  .node.root circle { fill: var(--root-color); }
  .node.move circle { fill: var(--move-color); }
  .node.normal circle { fill: var(--normal-color); }
  .node.end-of-trick circle { fill: var(--end-of-trick-color); }
  .node.singing circle { fill: var(--singing-color); }
  .node text { font-size: 11px; }
  .suit-O { fill: var(--suit-O); }
  .suit-C { fill: var(--suit-C); }
  .suit-E { fill: var(--suit-E); }
  .suit-B { fill: var(--suit-B); }
  #tooltip { position: absolute; pointer-events: none; opacity: 0; background: #fff; border: 1px solid #999;
             padding: 6px 8px; font: 12px monospace; white-space: pre; box-shadow: 0 2px 6px rgba(0,0,0,0.2); }
</style>
<script src="https://d3js.org/d3.v7.min.js"></script>
</head>
<body>
<header>
  <h1 id="title">MCTS Tree Visualization</h1>
  <div id="tree-info"></div>
  <button id="expand-all">Expand All</button>
  <button id="collapse-all">Collapse All</button>
  <button id="reset-view">Reset View</button>
</header>
<div id="tree"></div>
<div id="tooltip"></div>
<script>
const treeData = )PAGE";

// The script reads lower camel case keys such as cardPlain and scoreUs, so the JSON must use them.
// Each node keeps its subtree in _children while children is null; at first only the root is open,
// showing the moves. The uid is given once, so D3 matches the same node across updates. In
// nodeClass the order decides: a card below the first level with singPoints 20 that also ends a
// trick is coloured as singing. The label's last character picks the suit class, so "7O" gets
// suit-O.
const char* const PageSuffix = R"PAGE(;
(function () {
  const data = treeData || {};
  d3.select("#title").text(data.title || "MCTS Tree Visualization");
  d3.select("#tree-info").text("Trump: " + (data.trump || "") + " | Engaged: " + (data.engagedPlayer || "") +
      " (needs " + (data.partValue ?? "") + ") | Iterations: " + (data.totalIterations ?? 0));
  if (!data.root) return;

  const container = document.getElementById("tree");
  const width = container.clientWidth, height = container.clientHeight;
  const svg = d3.select("#tree").append("svg").attr("width", width).attr("height", height);
  const canvas = svg.append("g");
  const zoom = d3.zoom().scaleExtent([0.1, 4]).on("zoom", (event) => canvas.attr("transform", event.transform));
  svg.call(zoom);
  const home = d3.zoomIdentity.translate(width / 2, 40);
  svg.call(zoom.transform, home);

  const root = d3.hierarchy(data.root, (d) => d.children);
  root.descendants().forEach((d, i) => { d.uid = i; d._children = d.children; if (d.depth > 0) d.children = null; });
  const layout = d3.tree().nodeSize([70, 90]);
  const tooltip = d3.select("#tooltip");

  function nodeClass(d) {
    if (d.data.id === "root") return "node root";
    if (d.depth === 1) return "node move";
    if (d.data.singPoints > 0) return "node singing";
    if (d.data.isEndOfTrick) return "node end-of-trick";
    return "node normal";
  }

  function fixed(value, digits) { return typeof value === "number" ? value.toFixed(digits) : ""; }

  function tooltipText(d) {
    const n = d.data, lines = [];
    lines.push((n.player || "") + (n.cardPlain ? "  " + n.cardPlain : ""));
    lines.push("Score: " + (n.scoreUs ?? 0) + " - " + (n.scoreThem ?? 0));
    if (n.visits) {
      lines.push("Visits: " + n.visits + "  Mean: " + fixed(n.meanScore, 1) + " / " + fixed(n.meanScoreThem, 1) +
          "  Win: " + fixed((n.winProb || 0) * 100, 1) + "%");
    }
    if (n.isEndOfTrick && n.trickWinner) lines.push("Trick won by " + n.trickWinner + " (+" + (n.trickPoints || 0) + ")");
    if (n.singAnnotation) lines.push(n.singAnnotation);
    const hands = n.hands || {};
    Object.keys(hands).forEach((label) => lines.push(label + ": " + hands[label]));
    return lines.join("\n");
  }

  function update() {
    layout(root);
    const nodes = root.descendants(), links = root.links();
    canvas.selectAll("path.link").data(links, (l) => l.target.uid).join("path").attr("class", "link")
        .attr("d", d3.linkVertical().x((d) => d.x).y((d) => d.y));
    const node = canvas.selectAll("g.node").data(nodes, (d) => d.uid).join((enter) => {
      const g = enter.append("g");
      g.append("circle").attr("r", 7);
      g.append("text").attr("dy", -11).attr("text-anchor", "middle");
      return g;
    });
    node.attr("class", nodeClass).attr("transform", (d) => "translate(" + d.x + "," + d.y + ")");
    node.select("text").text((d) => d.data.cardPlain || d.data.player || "")
        .attr("class", (d) => { const s = (d.data.cardPlain || "").slice(-1); return s ? "suit-" + s : null; });
    node.on("click", (event, d) => {
      if (d.children) { d._children = d.children; d.children = null; } else { d.children = d._children; }
      update();
    }).on("mouseover", (event, d) => {
      tooltip.text(tooltipText(d)).style("opacity", 1)
          .style("left", (event.pageX + 12) + "px").style("top", (event.pageY + 12) + "px");
    }).on("mouseout", () => tooltip.style("opacity", 0));
  }

  d3.select("#expand-all").on("click", () => { root.each((d) => { if (d._children) d.children = d._children; }); update(); });
  d3.select("#collapse-all").on("click", () => {
    root.each((d) => { if (d.depth > 0 && d.children) { d._children = d.children; d.children = null; } });
    update();
  });
  d3.select("#reset-view").on("click", () => svg.transition().duration(300).call(zoom.transform, home));
  update();
})();
</script>
</body>
</html>
)PAGE";

// In valid JSON these characters occur only inside strings, where the \u forms mean the same text.
std::string EscapeForScript(const std::string& json) {
    std::string out;
    // Only a starting size: an escaped '<' grows from one byte to six, and the string extends
    // itself when needed.
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '<') {
            out += "\\u003c";
        } else if (c == '>') {
            out += "\\u003e";
        } else if (c == '&') {
            out += "\\u0026";
        } else if (c == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
                   (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
            // In UTF-8 the two separators are the bytes E2 80 A8 and E2 80 A9, so the third byte
            // tells them apart. The length test before it keeps a text cut off after E2 from being
            // read past its end.
            out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            // Together with the loop's own step this passes all three bytes; otherwise the last
            // two would be copied as stray bytes.
            i += 2;
        } else {
            // Other multi-byte characters pass through here byte by byte and come out unchanged.
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

// The text is not checked as JSON. It must not be empty, since the assignment would then have no
// value and the script would not parse; the text null is accepted and gives a page with its
// heading but no tree.
std::string MCTSTraceHelper::GenerateHtmlTemplate(const std::string& jsonData) {
    // Only the JSON is escaped. Escaping the joined page would also turn its own tags into plain
    // text.
    return std::string(PagePrefix) + EscapeForScript(jsonData) + PageSuffix;
}

}  // namespace kelvo_ai
