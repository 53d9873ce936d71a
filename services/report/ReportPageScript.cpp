/*
 * Supplies the JavaScript that turns the page's embedded figures into charts. On running, it
 * parses the JSON in the element "figures" and hands it to build(), which draws the charts of each
 * section whose key is present; draw() quietly does nothing when the canvas is absent. Exceptions
 * land in window.reportErrors, an array the page's head must have created beforehand. Once the
 * page has loaded, selfCheck() writes its lines. The keys, canvas ids and element ids are shared
 * with the page builder, so a rename has to be made on both sides.
 */
#include "services/report/ReportPage.h"

namespace ghost::report {

// Charts are drawn without animation, so a page that has loaded has drawn everything; then
// the page counts each canvas's painted pixels and any script error into #selfcheck, which a
// browser run can read back from the document.
const char* ReportPage::pageScript() {
    // The text goes into a script element as it is, so it must never contain that element's
    // closing tag, nor the raw string's own end marker. A series given the axis 'y2' needs
    // scales.y2 as well, since draw() creates the right-hand axis only then. Lines bridge null
    // values through spanGaps and drop their point marks beyond 60 entries. selfCheck() reads RGBA
    // bytes and looks at every fourth one from index 3, the alpha: a canvas of two pixels has 8
    // bytes, of which 3 and 7 are tested, and any value but 0 counts as painted.
    return R"JS((function () {
  'use strict';
  var colours = ['#3b6fb6', '#e07b39', '#4a9e5c', '#c0392b', '#8e6bb5', '#7f8c8d'];
  function bar(label, data, i, axis) {
    return {type: 'bar', label: label, data: data, backgroundColor: colours[i % colours.length], yAxisID: axis || 'y'};
  }
  function line(label, data, i, axis) {
    var c = colours[i % colours.length];
    return {type: 'line', label: label, data: data, borderColor: c, backgroundColor: c, spanGaps: true,
            pointRadius: data.length > 60 ? 0 : 3, yAxisID: axis || 'y'};
  }
  function draw(id, labels, datasets, scales) {
    var canvas = document.getElementById(id);
    if (!canvas) return;
    var axes = {y: {beginAtZero: true}};
    if (scales && scales.y2) axes.y2 = {beginAtZero: true, position: 'right', grid: {drawOnChartArea: false},
                                        title: {display: true, text: scales.y2}};
    if (scales && scales.y) axes.y.title = {display: true, text: scales.y};
    new Chart(canvas, {type: 'bar', data: {labels: labels, datasets: datasets},
                       options: {animation: false, responsive: true, maintainAspectRatio: false, scales: axes}});
  }
  function build(f) {
    if (f.players) {
      var p = f.players;
      draw('chart-players', p.labels, [bar('Active installs', p.active, 0), bar('New installs', p.newInstalls, 1),
           line('Sessions per install', p.sessionsPerInstall, 2, 'y2')], {y: 'installs', y2: 'sessions per install'});
      draw('chart-playtime', p.labels, [bar('Level time per session', p.levelMinutes, 0),
           line('First to last event per session', p.spanMinutes, 1)], {y: 'minutes'});
    }
    if (f.retention) {
      var r = f.retention;
      draw('chart-retention', r.labels, [bar('Day 1', r.day1, 0), bar('Day 3', r.day3, 1), bar('Day 7', r.day7, 2)],
           {y: '% of the cohort back'});
    }
    if (f.levels) {
      var l = f.levels;
      draw('chart-levels', l.labels, [bar('Starts', l.starts, 0), bar('Wins', l.wins, 2), bar('Losses', l.losses, 3),
           line('Stopped here', l.stopped, 4), line('Share of players reaching it', l.reached, 1, 'y2')],
           {y: 'attempts, players', y2: '% of players'});
    }
    if (f.ads) {
      var a = f.ads;
      draw('chart-ads', a.labels, [bar('Requests', a.requests, 0), bar('Fills', a.fills, 1), bar('Shows', a.shows, 2),
           bar('Clicks', a.clicks, 3), bar('Closes', a.closes, 4)], {y: 'events'});
    }
    if (f.revenue) draw('chart-revenue', f.revenue.labels, [bar('Revenue', f.revenue.values, 2)], {y: 'revenue'});
    if (f.shop) draw('chart-shop', f.shop.labels, [bar('Coins spent', f.shop.coins, 1)], {y: 'coins'});
  }
  function selfCheck() {
    var lines = [];
    var canvases = document.getElementsByTagName('canvas');
    for (var i = 0; i < canvases.length; i++) {
      var c = canvases[i];
      var painted = 0;
      try {
        var px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        for (var j = 3; j < px.length; j += 4) if (px[j] !== 0) painted++;
      } catch (e) { window.reportErrors.push(String(e)); }
      lines.push('canvas ' + c.id + ' ' + painted);
    }
    lines.push('errors ' + window.reportErrors.length);
    for (var k = 0; k < window.reportErrors.length; k++) lines.push('error ' + window.reportErrors[k]);
    document.getElementById('selfcheck').textContent = lines.join('\n');
  }
  try {
    build(JSON.parse(document.getElementById('figures').textContent));
  } catch (e) {
    window.reportErrors.push(String(e));
  }
  window.addEventListener('load', function () { setTimeout(selfCheck, 0); });
})();
)JS";
}

} // namespace ghost::report
